// The user's hand and eye on GNOME (mutter and GNOME Shell) for the end-to-end
// tests: a remote-desktop session of mutter's own (org.gnome.Mutter.RemoteDesktop)
// moves the pointer, clicks and types, and GNOME Shell's screenshot interface takes
// pictures of the whole screen. The shell answers screenshot calls only from the
// few callers it trusts, by bus name; this test tool owns one of those names,
// org.gnome.Screenshot, as GNOME's own screenshot program does. Driven by lines on
// stdin; after each it answers "fatto" (or "errore ...") once mutter has taken it:
//   punta X Y     the pointer to (X, Y) of the screen
//   clic          the left button pressed and released where the pointer is
//   tasto T       the key that writes the lowercase letter or digit T (or "Escape";
//                 "ctrl+T" with Control held)
//   foto FILE     a PNG of the whole screen into FILE (an absolute path)
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QVariant>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

namespace {

const QString mutter = QStringLiteral("org.gnome.Mutter.RemoteDesktop");
const QString sessione = QStringLiteral("org.gnome.Mutter.RemoteDesktop.Session");
constexpr int pulsanteSinistro = 0x110;  // BTN_LEFT

// An error text, or empty when the call went through.
QString chiama(QDBusConnection& bus, const QString& servizio, const QString& percorso,
               const QString& interfaccia, const QString& metodo, const QVariantList& argomenti,
               QVariantList* risposta = nullptr) {
    QDBusMessage m = QDBusMessage::createMethodCall(servizio, percorso, interfaccia, metodo);
    m.setArguments(argomenti);
    const QDBusMessage r = bus.call(m, QDBus::Block, 10000);
    if (r.type() == QDBusMessage::ErrorMessage) return r.errorName() + ": " + r.errorMessage();
    if (risposta) *risposta = r.arguments();
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "mano_gnome: nessun bus di sessione\n");
        return 1;
    }
    if (!bus.registerService(QStringLiteral("org.gnome.Screenshot")))
        std::fprintf(stderr, "mano_gnome: org.gnome.Screenshot non è mio, niente foto\n");

    QVariantList risposta;
    QString errore = chiama(bus, mutter, "/org/gnome/Mutter/RemoteDesktop", mutter, "CreateSession",
                            {}, &risposta);
    if (!errore.isEmpty() || risposta.isEmpty()) {
        std::fprintf(stderr, "mano_gnome: CreateSession: %s\n", qPrintable(errore));
        return 1;
    }
    const QString percorso = risposta.first().value<QDBusObjectPath>().path();
    errore = chiama(bus, mutter, percorso, sessione, "Start", {});
    if (!errore.isEmpty()) {
        std::fprintf(stderr, "mano_gnome: Start: %s\n", qPrintable(errore));
        return 1;
    }
    std::printf("pronta\n");
    std::fflush(stdout);

    std::string riga;
    while (std::getline(std::cin, riga)) {
        std::istringstream parole(riga);
        std::string comando;
        parole >> comando;
        if (comando == "punta") {
            double x = 0, y = 0;
            parole >> x >> y;
            // Relative moves need no screen-cast stream: first into the top-left
            // corner (mutter keeps the pointer on the screens), then to the point in
            // steps small enough that pointer acceleration leaves them as they are.
            errore = chiama(bus, mutter, percorso, sessione, "NotifyPointerMotionRelative",
                            {-100000.0, -100000.0});
            constexpr double passo = 4;
            const int passi = int(std::ceil(std::max(std::abs(x), std::abs(y)) / passo));
            for (int i = 0; i < passi && errore.isEmpty(); ++i)
                errore = chiama(bus, mutter, percorso, sessione, "NotifyPointerMotionRelative",
                                {x / passi, y / passi});
        } else if (comando == "clic") {
            errore = chiama(bus, mutter, percorso, sessione, "NotifyPointerButton",
                            {pulsanteSinistro, true});
            if (errore.isEmpty())
                errore = chiama(bus, mutter, percorso, sessione, "NotifyPointerButton",
                                {pulsanteSinistro, false});
        } else if (comando == "tasto") {
            std::string t;
            parole >> t;
            // "ctrl+w": the letter with Control held.
            const bool controllo = t.rfind("ctrl+", 0) == 0;
            if (controllo) t = t.substr(5);
            constexpr uint tastoControllo = 0xffe3;  // Control_L
            uint simbolo = 0;
            if (t == "Escape")
                simbolo = 0xff1b;
            else if (t.size() == 1)
                simbolo = static_cast<unsigned char>(t[0]);
            if (simbolo == 0) {
                errore = "nessun tasto per " + QString::fromStdString(t);
            } else {
                if (controllo)
                    errore = chiama(bus, mutter, percorso, sessione, "NotifyKeyboardKeysym",
                                    {tastoControllo, true});
                if (errore.isEmpty())
                    errore = chiama(bus, mutter, percorso, sessione, "NotifyKeyboardKeysym",
                                    {simbolo, true});
                if (errore.isEmpty())
                    errore = chiama(bus, mutter, percorso, sessione, "NotifyKeyboardKeysym",
                                    {simbolo, false});
                if (errore.isEmpty() && controllo)
                    errore = chiama(bus, mutter, percorso, sessione, "NotifyKeyboardKeysym",
                                    {tastoControllo, false});
            }
        } else if (comando == "foto") {
            std::string file;
            parole >> file;
            QVariantList esito;
            errore = chiama(bus, "org.gnome.Shell.Screenshot", "/org/gnome/Shell/Screenshot",
                            "org.gnome.Shell.Screenshot", "Screenshot",
                            {false, false, QString::fromStdString(file)}, &esito);
            if (errore.isEmpty() && (esito.isEmpty() || !esito.first().toBool()))
                errore = QStringLiteral("la foto non riesce");
        } else {
            errore = QStringLiteral("comando sconosciuto");
        }
        if (errore.isEmpty())
            std::printf("fatto\n");
        else
            std::printf("errore %s\n", qPrintable(errore));
        std::fflush(stdout);
    }
    chiama(bus, mutter, percorso, sessione, "Stop", {});
    return 0;
}
