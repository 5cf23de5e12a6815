// Opens the settings window with a few apps seen, in a private home, and saves a
// picture of it with its window frame:  fotografa_impostazioni OUT.png [--senza-app]
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "settings/avvio_al_login.h"
#include "settings/impostazioni.h"
#include "settings/vista/finestra_impostazioni.h"

int main(int argc, char** argv) {
    const bool senzaApp = argc == 3 && std::strcmp(argv[2], "--senza-app") == 0;
    if (argc != 2 && !senzaApp) {
        std::fprintf(stderr, "uso: fotografa_impostazioni OUT.png [--senza-app]\n");
        return 2;
    }
    QTemporaryDir casa;
    // Set before the settings are first used, so the run works in an empty folder and not in the
    // user's own. casa is declared first, so its folder is removed after the window and the
    // application are gone.
    setenv("XDG_CONFIG_HOME", QFile::encodeName(casa.path()).constData(), 1);
    QApplication app(argc, argv);
    const QString uscita = QString::fromLocal8Bit(argv[1]);

    using namespace ciarlino;
    Impostazioni::registraPredefiniti();
    if (!senzaApp) {
        for (const char* nome : {"Calendario", "Posta", "Slack", "Telegram"})
            Impostazioni::ricordaApp(QString::fromUtf8(nome));
        Impostazioni::impostaPerApp({{"Slack", "robot"}, {"Telegram", "casuale"}});
    }
    Impostazioni::impostaTesto(Impostazioni::chiaveScelta, "gatto");

    FinestraImpostazioni finestra([](Personaggio) {}, nullptr,
                                  std::make_unique<AvvioInMemoria>(true));
    finestra.move(80, 60);
    finestra.mostra();

    // The picture is taken once the window manager has framed the window.
    QElapsedTimer atteso;
    atteso.start();
    int stabile = 0;
    QTimer controllo;
    QObject::connect(&controllo, &QTimer::timeout, [&] {
        const bool incorniciata = finestra.frameGeometry() != finestra.geometry();
        // Five framed ticks in a row, 100 ms apart, are needed, and an unframed one starts the
        // count again: framed first at 300 ms, the window is grabbed at about 700 ms. Without a
        // frame the picture is taken anyway, at the first tick from 5000 ms on.
        stabile = incorniciata ? stabile + 1 : 0;
        if (stabile < 5 && atteso.elapsed() < 5000) return;
        controllo.stop();
        const QRect r = finestra.frameGeometry();
        // Window 0 stands for the whole screen, so the grab takes in the frame, which is not part
        // of the widget's own drawing.
        const QPixmap foto = finestra.screen()->grabWindow(0, r.x(), r.y(), r.width(), r.height());
        // Exit code 1 means the picture could not be saved; 2 is for wrong arguments.
        app.exit(foto.save(uscita) ? 0 : 1);
    });
    controllo.start(100);
    return app.exec();
}
