// The skin's colours: charcoal greys and one red accent.
#pragma once

#include <QColor>

namespace tarvik::skin_builder::palette {

inline const QColor kOutside{10, 11, 14};
inline const QColor kWindow{17, 19, 24};
inline const QColor kHeaderTop{30, 33, 41};
inline const QColor kHeaderBottom{20, 22, 28};
inline const QColor kSidebar{21, 23, 29};
inline const QColor kPanel{24, 27, 33};
inline const QColor kPanelHeader{30, 34, 42};
inline const QColor kPanelBorder{42, 47, 57};
inline const QColor kControl{31, 35, 43};
inline const QColor kControlDark{25, 28, 34};
inline const QColor kControlBorder{52, 58, 70};
inline const QColor kInset{12, 13, 17};
inline const QColor kTrack{40, 44, 53};
inline const QColor kIcon{138, 145, 160};
inline const QColor kIconBright{226, 230, 238};
inline const QColor kHairline{36, 40, 49};

inline const QColor kAccent{236, 44, 60};
inline const QColor kAccentBright{255, 86, 98};
inline const QColor kAccentDeep{120, 20, 32};
inline const QColor kAccentDarker{74, 14, 22};

inline QColor withAlpha(QColor colour, int alpha) {
    colour.setAlpha(alpha);
    return colour;
}

}  // namespace tarvik::skin_builder::palette
