// The dialog of application bindings as a person uses it: pick or type a
// program, choose a configuration, add; select one, remove; a refusal shown.
#include "app/qt/applications_dialog.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

class ApplicationsDialogTest : public ::testing::Test {
  protected:
    ApplicationsDialog::Operations operations(UiLanguage language, std::string focusKind) {
        return {
            .bindings = [this] { return bindings; },
            .bind =
                [this](const std::string& program, int configuration) {
                    calls.push_back("bind " + program + " " + std::to_string(configuration));
                    if (program.empty()) {
                        return OperationResult::failed("no name", 2);
                    }
                    bindings.add(program, configuration);
                    return OperationResult{};
                },
            .unbind =
                [this](const std::string& program) {
                    calls.push_back("unbind " + program);
                    bindings.remove(program);
                    return OperationResult{};
                },
            .runningPrograms =
                [] {
                    return std::vector<std::string>{"bash", "game.exe"};
                },
            .focusKind = std::move(focusKind),
            .language = language,
        };
    }

    ApplicationBindings bindings;
    std::vector<std::string> calls;
};

TEST_F(ApplicationsDialogTest, AddsAPickedOrTypedProgramAndRemovesTheSelectedOne) {
    ApplicationsDialog dialog(operations(UiLanguage::English, "X11"));
    ASSERT_EQ(dialog.program().count(), 2) << "the running programs to pick from";
    EXPECT_TRUE(dialog.program().currentText().isEmpty());
    EXPECT_FALSE(dialog.removeButton().isEnabled());
    EXPECT_EQ(dialog.focusState(), "the configuration follows the program in front (X11)");

    dialog.program().setCurrentIndex(1);
    dialog.configuration().setCurrentIndex(2);
    dialog.addButton().click();
    dialog.program().setEditText("Firefox");
    dialog.configuration().setCurrentIndex(4);
    dialog.addButton().click();
    EXPECT_EQ(calls, (std::vector<std::string>{"bind game.exe 3", "bind Firefox 5"}));
    ASSERT_EQ(dialog.list().count(), 2);
    EXPECT_EQ(dialog.list().item(0)->text(), "game.exe  ·  Configuration 3");

    dialog.list().setCurrentRow(0);
    ASSERT_TRUE(dialog.removeButton().isEnabled());
    dialog.removeButton().click();
    EXPECT_EQ(calls.back(), "unbind game.exe");
    ASSERT_EQ(dialog.list().count(), 1);
    EXPECT_EQ(dialog.list().item(0)->text(), "Firefox  ·  Configuration 5");
    EXPECT_TRUE(dialog.problem().isEmpty());
}

TEST_F(ApplicationsDialogTest, SaysWhatWasRefusedAndWhenTheFocusCannotBeFollowed) {
    ApplicationsDialog dialog(operations(UiLanguage::Chinese, ""));
    EXPECT_EQ(dialog.windowTitle(), "程序配置");
    dialog.addButton().click();
    EXPECT_EQ(dialog.problem(), "no name");
    EXPECT_EQ(dialog.list().count(), 0);
    EXPECT_EQ(dialog.focusState(), "配置无法跟随前台程序：此桌面不支持");
}

}  // namespace
}  // namespace tarvik
