#include "app/qt/macro_editor_view.h"

#include <QCursor>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>

#include "app/qt/menu_style.h"
#include "app/qt/qt_canvas.h"
#include "ui/macro_editor/macro_editor.h"

namespace tarvik {

namespace {

QString fromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString colourName(const QColor& colour) {
    return colour.name(QColor::HexRgb);
}

// White on black, frameless; the selection in the skin's colour.
QString lineEditStyle() {
    return QStringLiteral(
               "QLineEdit { background: black; color: white; border: none;"
               " selection-background-color: %1; selection-color: white; }"
               "QLineEdit:disabled { color: #808080; }")
        .arg(colourName(kControlSelection));
}

QString listStyle() {
    return QStringLiteral(
               "QListWidget { background: black; color: white; border: none;"
               " outline: none; }"
               "QListWidget::item:selected { background: %1; color: white; }"
               "QScrollBar:vertical { background: black; width: 12px; }"
               "QScrollBar::handle:vertical { background: #505050; min-height: 16px; }")
        .arg(colourName(kControlSelection));
}

// The event list: Ctrl+A asks for the delay editor; a scroll or a resize
// ends an open edit as kept; the right button is left to the window, which
// picks the row from the pointer's height.
class EventListWidget final : public QListWidget {
  public:
    EventListWidget(QWidget* parent, QtMacroEditorView& view) : QListWidget(parent), view_(view) {}

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_A && event->modifiers() == Qt::ControlModifier) {
            view_.delayEditRequested();
            return;
        }
        QListWidget::keyPressEvent(event);
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::RightButton) {
            return;
        }
        QListWidget::mousePressEvent(event);
    }
    void scrollContentsBy(int dx, int dy) override {
        view_.endDelayEdit(true);
        QListWidget::scrollContentsBy(dx, dy);
    }
    void resizeEvent(QResizeEvent* event) override {
        QListWidget::resizeEvent(event);
        view_.endDelayEdit(true);
    }

  private:
    QtMacroEditorView& view_;
};

// The in-place editor: Enter released keeps the text, Escape released
// discards it, and losing the focus keeps it. The release of a key that was
// down as it opened (the Enter that chose Modify Delay in the menu) is not
// one that ends it.
class DelayEditor final : public QLineEdit {
  public:
    DelayEditor(QWidget* parent, QtMacroEditorView& view, int keyDownAtOpen)
        : QLineEdit(parent), view_(view), keyDownAtOpen_(keyDownAtOpen) {}

  protected:
    void keyReleaseEvent(QKeyEvent* event) override {
        QLineEdit::keyReleaseEvent(event);
        if (event->isAutoRepeat()) {
            return;
        }
        if (keyDownAtOpen_ != 0 && event->key() == keyDownAtOpen_) {
            keyDownAtOpen_ = 0;
            return;
        }
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            view_.endDelayEdit(true);
        } else if (event->key() == Qt::Key_Escape) {
            view_.endDelayEdit(false);
        }
    }
    void focusOutEvent(QFocusEvent* event) override {
        QLineEdit::focusOutEvent(event);
        view_.endDelayEdit(true);
    }

  private:
    QtMacroEditorView& view_;
    int keyDownAtOpen_;
};

// The context menu chooses an item on the press of Enter: the command it
// carries out learns which key is still down.
class ContextMenu final : public QMenu {
  public:
    ContextMenu(QWidget* parent, int& keyDown) : QMenu(parent), keyDown_(keyDown) {}

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        keyDown_ = event->key();
        QMenu::keyPressEvent(event);
        keyDown_ = 0;
    }

  private:
    int& keyDown_;
};

void addItems(QMenu& menu, const std::vector<MenuItem>& items) {
    for (const MenuItem& item : items) {
        if (item.id == -1) {
            QMenu* sub = menu.addMenu(fromUtf8(item.text));
            sub->setFont(menu.font());
            addItems(*sub, item.items);
        } else {
            menu.addAction(fromUtf8(item.text))->setData(item.id);
        }
    }
}

void destroyLater(QWidget* widget) {
    if (widget) {
        widget->hide();
        widget->deleteLater();
    }
}

}  // namespace

QtMacroEditorView::QtMacroEditorView(QWidget& window) : window_(window) {}

QtMacroEditorView::~QtMacroEditorView() {
    editor_ = nullptr;
    if (menu_) {
        delete menu_.data();
    }
    closeDelayEdit();
    for (QWidget* widget :
         std::initializer_list<QWidget*>{countBox_, nameBox_, macroList_, eventList_}) {
        delete widget;
    }
}

void QtMacroEditorView::showControls(const AdvancedControlRects& rects, TextFont font) {
    if (shown()) {
        applyFont(font);
        return;
    }
    const auto place = [](QWidget* widget, const ControlRect& rect) {
        widget->setGeometry(rect.x, rect.y, rect.width, rect.height);
    };
    // In the order the page makes them: count box, name box, macro list, event list.
    auto* count = new QLineEdit(&window_);
    count->setObjectName(QStringLiteral("repeatCount"));
    auto* name = new QLineEdit(&window_);
    name->setObjectName(QStringLiteral("macroName"));
    for (QLineEdit* box : {count, name}) {
        box->setFrame(false);
        box->setAlignment(Qt::AlignCenter);
        box->setStyleSheet(lineEditStyle());
    }
    place(count, rects.countBoxRect);
    place(name, rects.nameBoxRect);

    auto* macros = new QListWidget(&window_);
    macros->setObjectName(QStringLiteral("macroList"));
    auto* events = new EventListWidget(&window_, *this);
    events->setObjectName(QStringLiteral("eventList"));
    for (QListWidget* list : {macros, static_cast<QListWidget*>(events)}) {
        list->setFrameShape(QFrame::NoFrame);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setUniformItemSizes(true);
        list->setStyleSheet(listStyle());
    }
    place(macros, rects.macroListRect);
    place(events, rects.eventListRect);
    QObject::connect(macros, &QListWidget::currentRowChanged, macros, [this](int row) {
        if (!filling_ && editor_ && row >= 0) {
            editor_->macroSelected(row);
        }
    });

    countBox_ = count;
    nameBox_ = name;
    macroList_ = macros;
    eventList_ = events;
    applyFont(font);
    for (QWidget* widget : {static_cast<QWidget*>(count), static_cast<QWidget*>(name),
                            static_cast<QWidget*>(macros), static_cast<QWidget*>(events)}) {
        widget->show();
    }
}

void QtMacroEditorView::applyFont(TextFont font) {
    font_ = font;
    const QFont qfont = textFontOf(font);
    for (QWidget* widget : std::initializer_list<QWidget*>{countBox_, nameBox_, macroList_,
                                                           eventList_, delayEditor_}) {
        if (widget) {
            widget->setFont(qfont);
        }
    }
}

void QtMacroEditorView::hideControls() {
    if (menu_) {
        menu_->close();
    }
    closeDelayEdit();
    destroyLater(countBox_);
    destroyLater(nameBox_);
    destroyLater(macroList_);
    destroyLater(eventList_);
    countBox_ = nullptr;
    nameBox_ = nullptr;
    macroList_ = nullptr;
    eventList_ = nullptr;
}

void QtMacroEditorView::setMacroRows(const std::vector<std::string>& rows) {
    if (!macroList_) {
        return;
    }
    filling_ = true;
    macroList_->clear();
    for (const std::string& row : rows) {
        macroList_->addItem(fromUtf8(row));
    }
    filling_ = false;
}

void QtMacroEditorView::selectMacroRow(int row) {
    if (!macroList_) {
        return;
    }
    filling_ = true;
    if (row >= 0 && row < macroList_->count()) {
        macroList_->setCurrentRow(row);
    } else {
        macroList_->setCurrentRow(-1);
        macroList_->clearSelection();
    }
    filling_ = false;
}

void QtMacroEditorView::focusMacroList() {
    if (macroList_) {
        macroList_->setFocus();
    }
}

void QtMacroEditorView::setMacroName(std::string_view text) {
    if (nameBox_) {
        nameBox_->setText(fromUtf8(text));
    }
}

std::string QtMacroEditorView::macroName() const {
    return nameBox_ ? nameBox_->text().toStdString() : std::string();
}

void QtMacroEditorView::setRepeatCount(std::string_view text) {
    if (countBox_) {
        countBox_->setText(fromUtf8(text));
    }
}

void QtMacroEditorView::enableRepeatCount(bool enabled) {
    if (countBox_) {
        countBox_->setEnabled(enabled);
    }
}

std::string QtMacroEditorView::repeatCount() const {
    return countBox_ ? countBox_->text().toStdString() : std::string();
}

void QtMacroEditorView::setEventRows(const std::vector<std::string>& rows) {
    if (!eventList_) {
        return;
    }
    closeDelayEdit();
    eventList_->clear();
    appendEventRows(rows);
}

void QtMacroEditorView::appendEventRows(const std::vector<std::string>& rows) {
    if (!eventList_) {
        return;
    }
    for (const std::string& row : rows) {
        eventList_->addItem(fromUtf8(row));
    }
}

void QtMacroEditorView::selectEventRow(int row) {
    if (!eventList_) {
        return;
    }
    if (row >= 0 && row < eventList_->count()) {
        eventList_->setCurrentRow(row);
        eventList_->scrollToItem(eventList_->item(row));
    } else {
        eventList_->setCurrentRow(-1);
        eventList_->clearSelection();
    }
}

void QtMacroEditorView::focusEventList() {
    if (eventList_) {
        eventList_->setFocus();
    }
}

void QtMacroEditorView::beginDelayEdit(int row, std::string_view text) {
    if (!eventList_ || row < 0 || row >= eventList_->count()) {
        return;
    }
    closeDelayEdit();
    QListWidgetItem* item = eventList_->item(row);
    eventList_->scrollToItem(item);
    auto* editor = new DelayEditor(eventList_->viewport(), *this, menuKeyDown_);
    editor->setObjectName(QStringLiteral("delayEditor"));
    editor->setStyleSheet(
        QStringLiteral("QLineEdit { background: black; color: white; border: 1px solid white;"
                       " selection-background-color: %1; selection-color: white; }")
            .arg(colourName(kControlSelection)));
    editor->setFont(eventList_->font());
    editor->setGeometry(eventList_->visualItemRect(item).adjusted(0, -2, 0, 2));
    editor->setText(fromUtf8(text));
    editor->selectAll();
    delayEditor_ = editor;
    editor->show();
    editor->setFocus();
}

std::string QtMacroEditorView::delayEditText() const {
    return delayEditor_ ? delayEditor_->text().toStdString() : std::string();
}

void QtMacroEditorView::closeDelayEdit() {
    QLineEdit* editor = delayEditor_;
    delayEditor_ = nullptr;
    // Hiding the focused editor takes its focus: that ends nothing now.
    destroyLater(editor);
}

void QtMacroEditorView::endDelayEdit(bool keep) {
    if (!delayEditor_) {
        return;
    }
    const std::string text = delayEditor_->text().toStdString();
    const bool hadFocus = delayEditor_->hasFocus();
    closeDelayEdit();
    if (hadFocus && eventList_) {
        eventList_->setFocus();
    }
    if (editor_) {
        editor_->delayEditEnded(keep, text);
    }
}

void QtMacroEditorView::delayEditRequested() {
    if (editor_ && eventList_ && eventList_->currentRow() >= 0) {
        editor_->delayEditRequested(eventList_->currentRow());
    }
}

void QtMacroEditorView::showContextMenu(const std::vector<MenuItem>& items) {
    if (menu_) {
        menu_->close();
    }
    auto* menu = new ContextMenu(&window_, menuKeyDown_);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(QStringLiteral("eventListMenu"));
    menu->setFont(textFontOf(font_));
    addItems(*menu, items);
    applyMenuLook(*menu);
    // A chosen item comes after the right click's handling has ended.
    QObject::connect(menu, &QMenu::triggered, menu, [this](QAction* action) {
        if (editor_ && action->data().isValid()) {
            editor_->commandChosen(action->data().toInt());
        }
    });
    menu_ = menu;
    menu->popup(QCursor::pos());
}

void QtMacroEditorView::rightButtonReleased(QPoint globalPos) {
    if (!eventList_ || !editor_) {
        return;
    }
    QWidget* viewport = eventList_->viewport();
    const QRect area(viewport->mapToGlobal(QPoint(0, 0)), viewport->size());
    const int height = eventList_->count() > 0
                           ? eventList_->visualItemRect(eventList_->item(0)).height()
                           : eventList_->fontMetrics().height();
    const int scrolled = eventList_->verticalScrollBar()->value();
    const int row = height > 0 ? (scrolled * height + globalPos.y() - area.top()) / height : 0;
    editor_->eventListRightClicked(row, area.contains(globalPos));
}

}  // namespace tarvik
