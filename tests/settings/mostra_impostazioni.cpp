// Opens the settings window, with a few apps seen unless --senza-app, over the
// settings of $XDG_CONFIG_HOME (the apps are added only to a fresh one), in a
// dark palette with --scuro. With --foto it saves a picture of the window with its
// frame and exits; otherwise the window stays until the program is stopped.
//   mostra_impostazioni [--senza-app] [--scuro] [--foto OUT.png]
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPalette>
#include <QScreen>
#include <QStringList>
#include <QTimer>
#include <cstdio>

#include "comune/widgets/stile_emoji.h"
#include "settings/avvio_al_login.h"
#include "settings/impostazioni.h"
#include "settings/vista/finestra_impostazioni.h"
#include "tavolozza_scura.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // As the program draws it: emoji in colour.
    QApplication::setStyle(new ciarlino::StileEmoji);
    QStringList argomenti = app.arguments().mid(1);
    const bool senzaApp = argomenti.removeAll("--senza-app") > 0;
    if (argomenti.removeAll("--scuro") > 0)
        QApplication::setPalette(ciarlino::test::tavolozzaScura());
    QString foto;
    if (argomenti.size() == 2 && argomenti[0] == "--foto") {
        foto = argomenti[1];
        argomenti.clear();
    }
    if (!argomenti.isEmpty()) {
        std::fprintf(stderr, "uso: mostra_impostazioni [--senza-app] [--scuro] [--foto OUT.png]\n");
        return 2;
    }

    using namespace ciarlino;
    Impostazioni::registraPredefiniti();
    if (!senzaApp && !QFileInfo::exists(ArchivioJson::percorsoPredefinito())) {
        for (const char* nome : {"Calendario", "Posta", "Slack", "Telegram"})
            Impostazioni::ricordaApp(QString::fromUtf8(nome));
        Impostazioni::impostaPerApp({{"Slack", "robot"}, {"Telegram", "casuale"}});
        Impostazioni::impostaTesto(Impostazioni::chiaveScelta, "gatto");
    }

    FinestraImpostazioni finestra([](Personaggio) {}, nullptr,
                                  std::make_unique<AvvioInMemoria>(true));
    finestra.move(80, 60);
    finestra.mostra();
    if (foto.isEmpty()) return app.exec();

    // The picture is taken once the window manager has framed the window.
    QElapsedTimer atteso;
    atteso.start();
    int stabile = 0;
    QTimer controllo;
    QObject::connect(&controllo, &QTimer::timeout, [&] {
        const bool incorniciata = finestra.frameGeometry() != finestra.geometry();
        stabile = incorniciata ? stabile + 1 : 0;
        if (stabile < 5 && atteso.elapsed() < 5000) return;
        controllo.stop();
        const QRect r = finestra.frameGeometry();
        const QPixmap immagine =
            finestra.screen()->grabWindow(0, r.x(), r.y(), r.width(), r.height());
        app.exit(immagine.save(foto) ? 0 : 1);
    });
    controllo.start(100);
    return app.exec();
}
