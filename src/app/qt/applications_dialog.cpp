#include "app/qt/applications_dialog.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "core/device_settings.h"
#include "core/user_texts.h"
#include "ui/macro_editor/menu_look.h"

namespace tarvik {

namespace {

QString rgb(const MenuColour& colour) {
    return QStringLiteral("rgb(%1, %2, %3)").arg(colour.red).arg(colour.green).arg(colour.blue);
}

}  // namespace

ApplicationsDialog::ApplicationsDialog(Operations operations, QWidget* parent)
    : QDialog(parent), operations_(std::move(operations)) {
    const UiLanguage language = operations_.language;
    const auto text = [language](UserText id, std::initializer_list<std::string_view> args = {}) {
        return QString::fromStdString(userText(id, language, args));
    };
    setWindowTitle(text(UserText::ApplicationsTitle));
    const MenuLook& look = kMenuLook;
    setStyleSheet(QStringLiteral("QDialog, QLabel { background: %1; color: %2; }"
                                 "QListWidget, QComboBox { background: white; color: black; }"
                                 "QPushButton { background: %1; color: %2; border: 1px solid %2;"
                                 " padding: 3px 12px; }"
                                 "QPushButton:hover { background: %3; }")
                      .arg(rgb(look.background), rgb(look.text), rgb(look.selectionTop)));

    focusState_.setWordWrap(true);
    focusState_.setText(operations_.focusKind.empty()
                            ? text(UserText::FocusNotAvailable)
                            : text(UserText::FocusFollowed, {operations_.focusKind}));
    programLabel_.setText(text(UserText::ApplicationsProgram));
    program_.setEditable(true);
    program_.setInsertPolicy(QComboBox::NoInsert);
    if (operations_.runningPrograms) {
        for (const std::string& name : operations_.runningPrograms()) {
            program_.addItem(QString::fromStdString(name));
        }
    }
    program_.setCurrentIndex(-1);
    program_.setEditText({});
    for (int n = 1; n <= kConfigurationCount; ++n) {
        configuration_.addItem(text(UserText::ShowConfiguration, {std::to_string(n)}), n);
    }
    add_.setText(text(UserText::ApplicationsAdd));
    remove_.setText(text(UserText::ApplicationsRemove));
    close_.setText(text(UserText::ApplicationsClose));
    problem_.setWordWrap(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(&focusState_);
    layout->addWidget(&list_);
    layout->addWidget(&programLabel_);
    auto* addRow = new QHBoxLayout;
    addRow->addWidget(&program_, 1);
    addRow->addWidget(&configuration_);
    addRow->addWidget(&add_);
    layout->addLayout(addRow);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(&remove_);
    buttons->addStretch(1);
    buttons->addWidget(&close_);
    layout->addLayout(buttons);
    layout->addWidget(&problem_);

    connect(&add_, &QPushButton::clicked, this, [this] { add(); });
    connect(&remove_, &QPushButton::clicked, this, [this] { removeSelected(); });
    connect(&close_, &QPushButton::clicked, this, [this] { accept(); });
    connect(&list_, &QListWidget::currentRowChanged, this,
            [this](int row) { remove_.setEnabled(row >= 0); });
    refresh();
    resize(420, 360);
}

void ApplicationsDialog::refresh() {
    shown_ = operations_.bindings().list();
    list_.clear();
    for (const ApplicationBinding& binding : shown_) {
        list_.addItem(
            QString::fromStdString(binding.program + "  ·  " +
                                   userText(UserText::ShowConfiguration, operations_.language,
                                            {std::to_string(binding.configuration)})));
    }
    remove_.setEnabled(list_.currentRow() >= 0);
}

void ApplicationsDialog::report(const OperationResult& result) {
    problem_.setText(result ? QString() : QString::fromStdString(result.message));
    refresh();
}

void ApplicationsDialog::add() {
    const std::string program = program_.currentText().toStdString();
    report(operations_.bind(program, configuration_.currentData().toInt()));
}

void ApplicationsDialog::removeSelected() {
    const int row = list_.currentRow();
    if (row < 0 || row >= static_cast<int>(shown_.size())) {
        return;
    }
    report(operations_.unbind(shown_[static_cast<std::size_t>(row)].program));
}

}  // namespace tarvik
