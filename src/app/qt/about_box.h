// The About box of the tray menu and of the window menu.
#pragma once

#include <QWidget>

#include "core/ui_language.h"

namespace tarvik {

// Modal; owned by `parent` when it is shown, else a window of its own.
void showAboutBox(QWidget* parent, UiLanguage language);

}  // namespace tarvik
