/*
 * Tests the X display by really connecting to it, then closing the connection at once, and words
 * each failure as a message.
 */
#include "app/desktop_linux/display_x.h"

#include <xcb/xcb.h>

namespace ciarlino {

QString displayMancante(const QProcessEnvironment& ambiente) {
    const QString piattaforma = ambiente.value(QStringLiteral("QT_QPA_PLATFORM"));
    // An unset platform is checked like xcb, while a value such as "offscreen" returns the empty
    // string before DISPLAY is read.
    if (!piattaforma.isEmpty() && piattaforma != QLatin1String("xcb")) return {};
    const QString display = ambiente.value(QStringLiteral("DISPLAY"));
    if (display.isEmpty()) {
        if (!ambiente.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty())
            return QStringLiteral(
                "Ciarlino ha bisogno di un display X: questa sessione Wayland non ha XWayland "
                "(DISPLAY non è impostata).");
        return QStringLiteral(
            "Ciarlino ha bisogno di un display X: DISPLAY non è impostata (avvialo dal desktop).");
    }
    const QByteArray nome = display.toLocal8Bit();
    xcb_connection_t* c = xcb_connect(nome.constData(), nullptr);
    const bool errore = xcb_connection_has_error(c) != 0;
    // xcb_connect gives back a connection object even when it fails, so it is released on both
    // outcomes.
    xcb_disconnect(c);
    if (!errore) return {};
    return QStringLiteral("Ciarlino ha bisogno di un display X: il display %1 non risponde.")
        .arg(display);
}

}  // namespace ciarlino
