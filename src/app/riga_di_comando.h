#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

namespace ciarlino {

// What the program was asked to do on its command line.
struct Comando {
    enum class Azione {
        Avvia,         // no option: start, or bring the running instance's settings forward
        Aiuto,         // --help: the usage on standard output
        Versione,      // --version
        Impostazioni,  // --impostazioni
        Prova,         // --prova
        Pausa,         // --pausa MINUTI
        Riprendi,      // --riprendi
        Errore,        // anything else: the usage on standard error, exit status 2
    };
    Azione azione = Azione::Avvia;
    int minuti = 0;     // the pause's length, with Pausa
    QString messaggio;  // with Errore: what was wrong, in one line
};

namespace RigaDiComando {

// The longest pause the command line accepts: one week.
inline constexpr int minutiMassimi = 7 * 24 * 60;

// Reads the program's arguments (the first is the program's own name). Needs no
// application object and no display: it runs before either exists.
Comando leggi(const QStringList& argomenti);

// The usage text, ending in a line feed.
QString uso();

// "Ciarlino " and the version, ending in a line feed.
QString versione();

// The name of the org.freedesktop.Application action that does `comando` in a running
// instance, with its parameters; empty for commands that are no action.
QString nomeAzione(const Comando& comando);
QVariantList parametriAzione(const Comando& comando);

}  // namespace RigaDiComando
}  // namespace ciarlino
