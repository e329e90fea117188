// What the dialog of application bindings needs of the program's owner, on
// either front end: the bindings, binding and unbinding a program, the
// running programs to pick from, and whether the focus can be followed.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/operation_result.h"
#include "core/ui_language.h"
#include "storage/application_bindings.h"

namespace tarvik {

struct ApplicationsOperations {
    std::function<ApplicationBindings()> bindings;
    std::function<OperationResult(const std::string& program, int configuration)> bind;
    std::function<OperationResult(const std::string& program)> unbind;
    std::function<std::vector<std::string>()> runningPrograms;
    // Which desktop interface tells the program in front; empty: none.
    std::string focusKind;
    UiLanguage language = UiLanguage::English;
};

}  // namespace tarvik
