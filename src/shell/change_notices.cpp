#include "shell/change_notices.h"

#include "core/user_texts.h"

namespace tarvik {

std::string noticeText(const HostChange& change, UiLanguage language) {
    switch (change.kind) {
        case HostChange::Kind::DpiLevel:
            return userText(UserText::NoticeDpiLevel, language,
                            {std::to_string(change.value), std::to_string(change.dpi)});
        case HostChange::Kind::Led:
            return userText(change.value != 0 ? UserText::NoticeLedOn : UserText::NoticeLedOff,
                            language);
        case HostChange::Kind::Configuration:
            return userText(UserText::NoticeConfiguration, language,
                            {std::to_string(change.value)});
    }
    return {};
}

void ChangeNotices::tell(const HostChange& change, UiLanguage language) {
    if (notifier_ && shown_.load()) {
        notifier_->show(noticeText(change, language));
    }
}

}  // namespace tarvik
