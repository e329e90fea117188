// The program's menus on Qt (the event list's context menu, the tray menu,
// the window menu) in the look the Windows program draws its owner-drawn
// menus in: ui/macro_editor/menu_look.h.
#pragma once

#include <QMenu>
#include <QString>

namespace tarvik {

// The style sheet of one menu whose widest item text has `characters`
// characters.
QString menuStyleSheet(int characters);

// Gives `menu` the look, sized for its own items. Call it again once items
// are added or renamed; submenus are styled when their menu is.
void applyMenuLook(QMenu& menu);

}  // namespace tarvik
