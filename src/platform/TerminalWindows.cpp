#include "platform/TerminalWindows.h"

#include <QSet>

bool TerminalWindows::isTerminalClass(const QString& windowClass)
{
    static const QSet<QString> known = {
        QStringLiteral("xterm"),        QStringLiteral("uxterm"),         QStringLiteral("urxvt"),
        QStringLiteral("rxvt"),         QStringLiteral("konsole"),        QStringLiteral("alacritty"),
        QStringLiteral("kitty"),        QStringLiteral("terminator"),     QStringLiteral("tilix"),
        QStringLiteral("st"),           QStringLiteral("st-256color"),    QStringLiteral("termite"),
        QStringLiteral("foot"),         QStringLiteral("footclient"),     QStringLiteral("org.wezfurlong.wezterm"),
        QStringLiteral("wezterm"),      QStringLiteral("terminology"),    QStringLiteral("sakura"),
        QStringLiteral("guake"),        QStringLiteral("yakuake"),        QStringLiteral("tilda"),
        QStringLiteral("kgx"),          QStringLiteral("eterm"),          QStringLiteral("cool-retro-term"),
        QStringLiteral("hyper"),        QStringLiteral("tabby"),          QStringLiteral("contour"),
        QStringLiteral("ghostty"),      QStringLiteral("com.mitchellh.ghostty"), QStringLiteral("blackbox"),
    };
    const QString name = windowClass.trimmed().toLower();
    if (name.isEmpty()) {
        return false;
    }
    // gnome-terminal, xfce4-terminal, mate-terminal, lxterminal, qterminal,
    // deepin-terminal, io.elementary.terminal, ...
    return known.contains(name) || name.contains(QStringLiteral("terminal"));
}
