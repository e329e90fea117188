// The dialog of application bindings: lists which program has which
// configuration, binds one (picked from the running programs or typed) and
// removes one, in the menus' colours.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <functional>
#include <string>
#include <vector>

#include "ui/applications_operations.h"

namespace tarvik {

class ApplicationsDialog final : public QDialog {
  public:
    using Operations = ApplicationsOperations;

    ApplicationsDialog(Operations operations, QWidget* parent = nullptr);

    // For tests: the controls, as a person uses them.
    QListWidget& list() { return list_; }
    QComboBox& program() { return program_; }
    QComboBox& configuration() { return configuration_; }
    QPushButton& addButton() { return add_; }
    QPushButton& removeButton() { return remove_; }
    // The last refusal, shown under the controls; empty when none.
    QString problem() const { return problem_.text(); }
    // Whether the configuration can follow the program in front here.
    QString focusState() const { return focusState_.text(); }

  private:
    void refresh();
    void add();
    void removeSelected();
    void report(const OperationResult& result);

    Operations operations_;
    QLabel focusState_;
    QListWidget list_;
    QLabel programLabel_;
    QComboBox program_;
    QComboBox configuration_;
    QPushButton add_;
    QPushButton remove_;
    QPushButton close_;
    QLabel problem_;
    std::vector<ApplicationBinding> shown_;
};

}  // namespace tarvik
