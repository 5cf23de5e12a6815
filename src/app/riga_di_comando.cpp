/*
 * Turns the program's arguments into one Comando and supplies the texts and action names that go
 * with it. Both leggi and uso fill a parser of their own through prepara from a fresh Opzioni, so
 * the options accepted and the options listed in the help stay the same. Nothing here prints or
 * exits: refused input comes back as a Comando with Errore and a message. For a command to be
 * passed on to a running instance, nomeAzione and parametriAzione translate what leggi returned.
 */
#include "app/riga_di_comando.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

namespace ciarlino::RigaDiComando {
namespace {

// The options are kept as objects so that leggi can ask the parser about the very ones prepara
// added, without spelling their names twice.
struct Opzioni {
    QCommandLineOption aiuto{{QStringLiteral("h"), QStringLiteral("help")},
                             QStringLiteral("Mostra questo aiuto ed esce.")};
    QCommandLineOption versione{{QStringLiteral("v"), QStringLiteral("version")},
                                QStringLiteral("Mostra la versione ed esce.")};
    QCommandLineOption impostazioni{
        QStringLiteral("impostazioni"),
        QStringLiteral("Apre le impostazioni di Ciarlino (e avvia Ciarlino se non è in corso).")};
    QCommandLineOption prova{QStringLiteral("prova"),
                             QStringLiteral("Fa partire l'animazione di prova.")};
    QCommandLineOption pausa{QStringLiteral("pausa"),
                             QStringLiteral("Mette in pausa Ciarlino per MINUTI minuti: nessuna "
                                            "animazione, i banner restano al sistema."),
                             QStringLiteral("MINUTI")};
    QCommandLineOption riprendi{QStringLiteral("riprendi"), QStringLiteral("Termina la pausa.")};
};

// The parser is filled the same way for reading and for the usage text.
void prepara(QCommandLineParser& parser, const Opzioni& o) {
    parser.setApplicationDescription(
        QStringLiteral("Ciarlino: le notifiche del desktop raccontate da un personaggio animato."));
    // With this mode "-prova" is read as "--prova"; Qt's default would take it as the short
    // options p, r, o, v and a.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOptions({o.aiuto, o.versione, o.impostazioni, o.prova, o.pausa, o.riprendi});
}

QString erroreMinuti() {
    return QStringLiteral("--pausa vuole un numero di minuti da 1 a %1.").arg(minutiMassimi);
}

Comando errore(const QString& messaggio) {
    Comando c;
    c.azione = Comando::Azione::Errore;
    c.messaggio = messaggio;
    return c;
}

}  // namespace

Comando leggi(const QStringList& argomenti) {
    QCommandLineParser parser;
    const Opzioni o;
    prepara(parser, o);
    // parse, unlike process, returns on bad input instead of ending the program. Qt wants at least
    // the program's name in the list, so an empty one is replaced by a name alone and gives Avvia.
    if (!parser.parse(argomenti.isEmpty() ? QStringList{QStringLiteral("ciarlino")} : argomenti)) {
        const QStringList sconosciute = parser.unknownOptionNames();
        // "--pausa" as the last argument, with its value missing, fails the parse without any
        // unknown name.
        if (sconosciute.isEmpty()) return errore(erroreMinuti());
        const QString& nome = sconosciute.first();
        // The parser gives names without dashes: "x" is reported as "-x", "xyz" as "--xyz".
        return errore(QStringLiteral("Opzione sconosciuta: ") +
                      (nome.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + nome);
    }
    if (!parser.positionalArguments().isEmpty())
        return errore(QStringLiteral("Argomento inatteso: ") +
                      parser.positionalArguments().first());

    Comando c;
    // Help, then version, win over the actions and skip their checks: "--help --pausa 0" is Aiuto.
    // Unknown options and stray arguments have been refused before this point.
    if (parser.isSet(o.aiuto)) {
        c.azione = Comando::Azione::Aiuto;
        return c;
    }
    if (parser.isSet(o.versione)) {
        c.azione = Comando::Azione::Versione;
        return c;
    }
    // Each action found overwrites the one before, which does no harm because more than one is
    // refused at the end. A repeated "--prova" counts once.
    int azioni = 0;
    if (parser.isSet(o.impostazioni)) ++azioni, c.azione = Comando::Azione::Impostazioni;
    if (parser.isSet(o.prova)) ++azioni, c.azione = Comando::Azione::Prova;
    if (parser.isSet(o.riprendi)) ++azioni, c.azione = Comando::Azione::Riprendi;
    if (parser.isSet(o.pausa)) {
        ++azioni;
        c.azione = Comando::Azione::Pausa;
        const QStringList valori = parser.values(o.pausa);
        bool numero = false;
        // "--pausa 5 --pausa 10" gives two values: `numero` then stays false and the command is
        // refused, as it is for text that is no number or overflows an int.
        c.minuti = valori.size() == 1 ? valori.first().toInt(&numero) : 0;
        if (!numero || c.minuti < 1 || c.minuti > minutiMassimi) return errore(erroreMinuti());
    }
    if (azioni > 1) return errore(QStringLiteral("Una sola opzione per volta, oltre a --help."));
    return c;
}

QString uso() {
    QCommandLineParser parser;
    const Opzioni o;
    prepara(parser, o);
    // The program's name is fixed: the text must not depend on how it was started.
    QString testo = parser.helpText();
    // Only the first line is replaced, up to its line feed, which stays.
    const qsizetype fine = testo.indexOf(QLatin1Char('\n'));
    testo.replace(0, fine, QStringLiteral("Uso: ciarlino [opzione]"));
    testo.replace(QStringLiteral("Options:"), QStringLiteral("Opzioni:"));
    return testo;
}

QString versione() {
    return QStringLiteral("Ciarlino ") + QStringLiteral(CIARLINO_VERSIONE) + QLatin1Char('\n');
}

QString nomeAzione(const Comando& comando) {
    switch (comando.azione) {
        case Comando::Azione::Impostazioni:
            return QStringLiteral("impostazioni");
        case Comando::Azione::Prova:
            return QStringLiteral("prova");
        case Comando::Azione::Pausa:
            return QStringLiteral("pausa");
        case Comando::Azione::Riprendi:
            return QStringLiteral("riprendi");
        // Avvia, Aiuto, Versione and Errore end here. A new action must get its own case above, as
        // the default keeps the compiler from pointing out a missing one.
        default:
            return {};
    }
}

QVariantList parametriAzione(const Comando& comando) {
    if (comando.azione == Comando::Azione::Pausa) return {comando.minuti};
    return {};
}

}  // namespace ciarlino::RigaDiComando
