#include "app/doctor/doctor.h"

#include <algorithm>

#include "core/user_texts.h"
#include "ui/desktop_limit_texts.h"

namespace tarvik {

namespace {

std::string joined(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& item : items) {
        out += (out.empty() ? "" : ", ") + item;
    }
    return out;
}

class Examination {
  public:
    Examination(const MachineFacts& facts, UiLanguage language)
        : facts_(facts), language_(language) {}

    std::string text(UserText id, std::initializer_list<std::string_view> args = {}) const {
        return userText(id, language_, args);
    }
    void add(Severity severity, std::string what, std::string fix = {}) {
        findings.push_back({severity, std::move(what), std::move(fix)});
    }

    void mouse() {
        if (facts_.mouseNodes.empty()) {
            add(Severity::Problem, text(UserText::DoctorNoMouse), text(UserText::DoctorFixPlugIn));
        } else if (!facts_.mouseNodesRefused.empty()) {
            add(Severity::Problem,
                text(UserText::DoctorMouseRefused, {joined(facts_.mouseNodesRefused)}),
                facts_.udevRules ? text(UserText::DoctorFixUdevRule, {kUdevRuleFile})
                                 : text(UserText::DoctorFixMouseHeld));
        } else {
            add(Severity::Ok, text(UserText::DoctorMouseOpens, {joined(facts_.mouseNodes)}));
        }
    }

    void udevRule() {
        if (!facts_.udevRules) {
            return;
        }
        const std::vector<std::filesystem::path>& rules = *facts_.udevRules;
        if (rules.empty()) {
            add(Severity::Problem, text(UserText::DoctorNoUdevRule, {kUdevRuleFile}),
                text(UserText::DoctorFixUdevRule, {kUdevRuleFile}));
            return;
        }
        // A file of the same name in an earlier folder (/etc before /usr/lib)
        // replaces the later one: that is udev's way, not a second rule.
        std::vector<std::string> names;
        std::vector<std::string> files;
        std::vector<std::string> extra;
        for (const auto& rule : rules) {
            const std::string name = rule.filename().string();
            files.push_back(rule.string());
            if (std::find(names.begin(), names.end(), name) == names.end()) {
                names.push_back(name);
                if (names.size() > 1) {
                    extra.push_back(rule.string());
                }
            }
        }
        if (names.size() > 1) {
            add(Severity::Limited, text(UserText::DoctorUdevRuleTwice, {joined(files)}),
                text(UserText::DoctorFixUdevRuleTwice, {joined(extra)}));
        }
        bool late = false;
        for (const auto& rule : rules) {
            if (rule.filename().string() >= kSeatLateRule) {
                late = true;
                add(Severity::Problem,
                    text(UserText::DoctorUdevRuleLate, {rule.string(), kSeatLateRule}),
                    text(UserText::DoctorFixUdevRuleLate, {kUdevRuleFile}));
            }
        }
        if (names.size() == 1 && !late) {
            add(Severity::Ok, text(UserText::DoctorUdevRuleFound, {rules.front().string()}));
        }
    }

    void synthesis() {
        if (!facts_.uinputWritable) {
            return;
        }
        if (*facts_.uinputWritable) {
            add(Severity::Ok, text(UserText::DoctorUinput));
        } else if (facts_.session == DisplaySession::X11 && facts_.xtest) {
            add(Severity::Limited, text(UserText::DoctorUinputXTest),
                text(UserText::DoctorFixUinput));
        } else {
            add(Severity::Problem, text(UserText::DoctorNothingPressed),
                text(UserText::DoctorFixUinput));
        }
    }

    void recording() {
        if (!facts_.keyboardsReadable) {
            return;
        }
        if (*facts_.keyboardsReadable) {
            add(Severity::Ok, text(UserText::DoctorKeyboardsEvdev));
        } else if (facts_.session == DisplaySession::X11) {
            add(Severity::Note, text(UserText::DoctorKeyboardsX11),
                text(UserText::DoctorFixKeyboards));
        } else {
            add(Severity::Limited, text(UserText::DoctorKeyboardsWindowOnly),
                text(UserText::DoctorFixKeyboards));
        }
    }

    void tray() {
        if (facts_.trayHost) {
            add(Severity::Ok, text(UserText::DoctorTrayHost));
        } else {
            add(Severity::Limited, text(UserText::DoctorNoTrayHost),
                text(UserText::DoctorFixTrayHost));
        }
    }

    void desktopSettings(const DesktopLimits& limits) {
        const auto pointer = notAppliedText(limits.pointerSpeed);
        const auto wheel = notAppliedText(limits.wheelScrollLines);
        if (!pointer && !wheel) {
            add(Severity::Ok, text(UserText::DoctorDesktopSettings));
        }
        if (pointer) {
            add(Severity::Note, text(UserText::PointerSpeedLimit, {text(*pointer)}));
        }
        if (wheel) {
            add(Severity::Note, text(UserText::ScrollSpeedLimit, {text(*wheel)}));
        }
    }

    std::vector<Finding> findings;

  private:
    const MachineFacts& facts_;
    UiLanguage language_;
};

UserText markOf(Severity severity) {
    switch (severity) {
        case Severity::Ok:
            return UserText::DoctorOk;
        case Severity::Note:
            return UserText::DoctorNote;
        case Severity::Limited:
            return UserText::DoctorLimited;
        case Severity::Problem:
            break;
    }
    return UserText::DoctorProblem;
}

}  // namespace

std::vector<Finding> examineMachine(const MachineFacts& facts, const DesktopLimits& desktop,
                                    UiLanguage language) {
    Examination examination(facts, language);
    examination.mouse();
    examination.udevRule();
    examination.synthesis();
    examination.recording();
    examination.tray();
    examination.desktopSettings(desktop);
    return std::move(examination.findings);
}

int doctorExitStatus(const std::vector<Finding>& findings) {
    const bool unwell = std::any_of(findings.begin(), findings.end(), [](const Finding& f) {
        return f.severity == Severity::Limited || f.severity == Severity::Problem;
    });
    return unwell ? 1 : 0;
}

std::string describeFindings(const std::vector<Finding>& findings, UiLanguage language) {
    std::string out;
    for (const Finding& finding : findings) {
        out += "[" + userText(markOf(finding.severity), language) + "] " + finding.text + "\n";
        if (!finding.fix.empty()) {
            out += "    " + userText(UserText::DoctorFix, language, {finding.fix}) + "\n";
        }
    }
    if (doctorExitStatus(findings) == 0) {
        out += userText(UserText::DoctorAllWell, language) + "\n";
    }
    return out;
}

std::optional<std::string> firstProblem(const std::vector<Finding>& findings, UiLanguage language) {
    for (const Finding& finding : findings) {
        if (finding.severity == Severity::Problem) {
            return userText(UserText::DoctorFirstProblem, language, {finding.text, finding.fix});
        }
    }
    return std::nullopt;
}

std::optional<std::string> windowStartProblem(MachineFacts facts, const DesktopLimits& desktop,
                                              UiLanguage language) {
    // The mouse is open, however this user came to be allowed to open it.
    facts.udevRules.reset();
    facts.mouseNodesRefused.clear();
    if (facts.mouseNodes.empty()) {
        facts.mouseNodes.push_back("-");
    }
    return firstProblem(examineMachine(facts, desktop, language), language);
}

}  // namespace tarvik
