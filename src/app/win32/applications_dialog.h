// The dialog of application bindings on Windows: lists which program has
// which configuration, binds one (picked from the running programs or typed)
// and removes one, in the menus' colours.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "ui/applications_operations.h"

namespace tarvik {

class ApplicationsDialog {
  public:
    // Control ids, for tests that use the dialog as a person does.
    enum Control : int { List = 101, Program, Configuration, Add, Remove, Close, Focus, Problem };

    ApplicationsDialog(HWND owner, ApplicationsOperations operations);
    ~ApplicationsDialog();
    ApplicationsDialog(const ApplicationsDialog&) = delete;
    ApplicationsDialog& operator=(const ApplicationsDialog&) = delete;

    HWND handle() const { return window_; }
    HWND control(Control id) const { return GetDlgItem(window_, id); }
    // Shows the dialog and runs until it is closed, the owner disabled meanwhile.
    void runModal();

  private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    void refresh();
    void add();
    void removeSelected();
    void report(const OperationResult& result);

    HWND owner_;
    ApplicationsOperations operations_;
    HWND window_ = nullptr;
    HBRUSH background_ = nullptr;
    std::vector<ApplicationBinding> shown_;
};

// Opens the dialog over `owner` and returns when it is closed.
void showApplicationsDialog(HWND owner, ApplicationsOperations operations);

}  // namespace tarvik
