#include "app/qt/menu_style.h"

#include <QAction>
#include <algorithm>

#include "ui/macro_editor/menu_look.h"

namespace tarvik {

namespace {

QString rgb(const MenuColour& colour) {
    return QStringLiteral("rgb(%1, %2, %3)").arg(colour.red).arg(colour.green).arg(colour.blue);
}

// The selection's gradient, one flat band per line, so that each line has
// the colour the Windows program gives it.
QString selectionGradient(int lines) {
    QString stops;
    for (int line = 0; line < lines; ++line) {
        const QString colour = rgb(selectionLineColour(line, lines));
        const double top = static_cast<double>(line) / lines;
        const double bottom = static_cast<double>(line + 1) / lines - 1e-4;
        stops += QStringLiteral(", stop:%1 %2, stop:%3 %2")
                     .arg(top, 0, 'f', 4)
                     .arg(colour)
                     .arg(bottom, 0, 'f', 4);
    }
    return QStringLiteral("qlineargradient(x1:0, y1:0, x2:0, y2:1%1)").arg(stops);
}

}  // namespace

QString menuStyleSheet(int characters) {
    const MenuLook& look = kMenuLook;
    const int frame = look.selectionFrame;
    const int inner = look.itemHeight - 2 * frame;
    // An item is the frame (invisible until selected) around its content, so
    // that both states are the same size and the gradient lies inside the
    // frame as on Windows.
    return QStringLiteral(
               "QMenu { background: %1; color: %2; border: 1px solid black; }"
               "QMenu::item { background: transparent; border: %3px solid transparent;"
               " height: %4px; min-width: %5px; padding: 0px 16px 0px %6px; margin: 0px; }"
               "QMenu::item:selected { border: %3px solid black; background-origin: padding;"
               " background-clip: padding; background: %7; }"
               "QMenu::separator { height: %8px; margin-left: %9px; background: %10; }")
        .arg(rgb(look.background), rgb(look.text))
        .arg(frame)
        .arg(inner)
        .arg(std::max(0, look.characterWidth * characters - look.textIndent))
        .arg(look.textIndent - frame)
        .arg(selectionGradient(inner))
        .arg(look.separatorHeight)
        .arg(look.separatorIndent)
        // One line high, the frame's last edge drawn is all that shows.
        .arg(rgb(look.separatorBottomRight));
}

void applyMenuLook(QMenu& menu) {
    int widest = 0;
    for (QAction* action : menu.actions()) {
        if (action->isSeparator()) {
            continue;
        }
        widest = std::max(widest, static_cast<int>(action->text().size()));
        if (QMenu* sub = action->menu()) {
            applyMenuLook(*sub);
        }
    }
    menu.setStyleSheet(menuStyleSheet(widest));
}

}  // namespace tarvik
