#include "app/arretrati.h"

#include <QSet>
#include <QStringList>

namespace ciarlino {

namespace {

QString tagliato(QString testo, qsizetype massimo) {
    if (testo.size() <= massimo) return testo;
    // Never inside a surrogate pair.
    qsizetype fine = massimo;
    if (testo.at(fine - 1).isHighSurrogate()) --fine;
    testo.truncate(fine);
    return testo + QChar(0x2026);
}

}  // namespace

void Arretrati::aggiungi(NotificaLetta notifica) {
    if (tenute_.size() >= massimo) {
        ++contate_;
        return;
    }
    // Kept notifications may be many: their icons (up to a megabyte of pixels each) are
    // dropped, and a lone one comes back with the bell.
    notifica.icona.reset();
    notifica.titolo = tagliato(std::move(notifica.titolo), titoloMassimo);
    notifica.testo = tagliato(std::move(notifica.testo), testoMassimo);
    tenute_.append(std::move(notifica));
}

void Arretrati::aggiungiTutte(const QList<NotificaLetta>& piuVecchiePrima, int contateSoltanto) {
    for (const NotificaLetta& n : piuVecchiePrima) aggiungi(n);
    contate_ += contateSoltanto;
}

Arretrati::Raccolta Arretrati::prendi() {
    Raccolta r{std::move(tenute_), contate_};
    tenute_ = {};
    contate_ = 0;
    return r;
}

TestiRiepilogo testiRiepilogo(const Arretrati::Raccolta& raccolta, int righe,
                              const std::function<QString(const QString&)>& unaRiga) {
    TestiRiepilogo t;
    const int quante = raccolta.quante();
    t.titolo = QStringLiteral("%1 notifiche").arg(quante);

    // Newest first. The kept ones are listed; the counted ones only ever reach "e altre N".
    QList<const NotificaLetta*> recenti;
    for (auto it = raccolta.notifiche.crbegin(); it != raccolta.notifiche.crend(); ++it)
        recenti.append(&*it);
    righe = std::max(righe, 1);
    const int elencate =
        quante <= righe ? static_cast<int>(recenti.size())
                        : std::min(static_cast<int>(recenti.size()), righe - 1);
    QStringList linee;
    for (int i = 0; i < elencate; ++i) {
        const NotificaLetta& n = *recenti[i];
        QString riga = n.app && !n.app->isEmpty() ? *n.app + QStringLiteral(" — ") + n.titolo
                                                  : n.titolo;
        // A line break inside a title would take a second line.
        riga.replace(QLatin1Char('\n'), QLatin1Char(' '));
        linee << (unaRiga ? unaRiga(riga) : riga);
    }
    if (elencate < quante) linee << QStringLiteral("e altre %1").arg(quante - elencate);
    t.testo = linee.join(QLatin1Char('\n'));

    QStringList app;
    QSet<QString> viste;
    for (const NotificaLetta* n : recenti) {
        if (!n->app || n->app->isEmpty() || viste.contains(*n->app)) continue;
        viste.insert(*n->app);
        app << *n->app;
    }
    t.parlato = t.titolo + QStringLiteral(". ") + app.join(QStringLiteral(", "));
    if (app.isEmpty()) t.parlato = t.titolo + QLatin1Char('.');
    return t;
}

}  // namespace ciarlino
