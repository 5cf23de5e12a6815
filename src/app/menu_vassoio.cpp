/*
 * Builds the tray's menu once and wires its items to the callbacks in `comandi_`, except the quit
 * item, which goes straight to the application. What the items show comes from outside: the
 * aggiorna methods receive the current values and rewrite texts, checks and visibility. Only the
 * submenu of recent notifications is emptied and built again on a refresh.
 */
#include "app/menu_vassoio.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeySequence>
#include <QMenu>

#include "app/testi_menu.h"
#include "settings/impostazioni.h"
#include "settings/personaggio.h"

namespace ciarlino {

// The lambdas capture `this` and read `comandi_` at the click, which holds because the class can
// be neither copied nor moved. They call the callbacks without a test, so each one must be set.
MenuVassoio::MenuVassoio(Comandi comandi)
    : comandi_(std::move(comandi)), menu_(std::make_unique<QMenu>()) {
    QMenu* m = menu_.get();
    voceStato_ = m->addAction(TestiMenu::titoloStato(false));
    voceStato_->setEnabled(false);
    QObject::connect(m->addAction(TestiMenu::titoloPermesso), &QAction::triggered, m,
                     [this] { comandi_.richiediPermesso(); });
    m->addSeparator();

    aggiungiPersonaggi();
    voceLeggi_ = m->addAction(TestiMenu::titoloLeggi);
    voceLeggi_->setCheckable(true);
    // triggered follows a click, not setChecked, so the refresh in aggiornaStato does not run the
    // command again.
    QObject::connect(voceLeggi_, &QAction::triggered, m, [this] { comandi_.cambiaLeggi(); });
    aggiungiPausa();
    sottomenuUltime_ = m->addMenu(TestiMenu::titoloUltime);

    QAction* impostazioni = m->addAction(TestiMenu::titoloImpostazioni);
    impostazioni->setShortcut(QKeySequence(QStringLiteral("Ctrl+,")));
    QObject::connect(impostazioni, &QAction::triggered, m,
                     [this] { comandi_.apriImpostazioni(); });
    m->addSeparator();
    QObject::connect(m->addAction(TestiMenu::titoloProva), &QAction::triggered, m,
                     [this] { comandi_.provaAnimazione(); });
    QObject::connect(m->addAction(TestiMenu::titoloNotificaReale), &QAction::triggered, m,
                     [this] { comandi_.inviaNotificaReale(); });
    voceDiagnostica_ = m->addAction(TestiMenu::titoloDiagnostica);
    QObject::connect(voceDiagnostica_, &QAction::triggered, m,
                     [this] { comandi_.salvaDiagnostica(); });
    m->addSeparator();
    QAction* esci = m->addAction(TestiMenu::titoloEsci);
    esci->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    // Queued, so that the menu has finished handling the click before the application quits.
    QObject::connect(esci, &QAction::triggered, qApp, &QCoreApplication::quit,
                     Qt::QueuedConnection);
}

// Defined here because unique_ptr needs the complete QMenu to delete it, and the header only
// declares it.
MenuVassoio::~MenuVassoio() = default;

void MenuVassoio::aggiungiPersonaggi() {
    sottomenuPersonaggio_ = menu_->addMenu(TestiMenu::titoloPersonaggio);
    // The item's data serves twice: the click passes it to the command, and aggiornaStato compares
    // it with the stored choice. No action group ties the items; that comparison moves the check.
    const auto aggiungiScelta = [this](const QString& titolo, const QString& valore) {
        QAction* voce = sottomenuPersonaggio_->addAction(titolo);
        voce->setData(valore);
        voce->setCheckable(true);
        QObject::connect(voce, &QAction::triggered, menu_.get(),
                         [this, voce] { comandi_.scegliPersonaggio(voce->data()); });
    };
    for (Personaggio p : tuttiIPersonaggi()) aggiungiScelta(etichetta(p), rawValue(p));
    aggiungiScelta(TestiMenu::titoloCasuale, Impostazioni::casuale);
}

void MenuVassoio::aggiungiPausa() {
    sottomenuPausa_ = menu_->addMenu(TestiMenu::titoloPausa);
    voceStatoPausa_ = sottomenuPausa_->addAction(QString());
    voceStatoPausa_->setEnabled(false);
    // `fine` is a function, not a time, so the end is worked out at the click: 15 minutes chosen
    // at 10:00 end at 10:15, however long ago the menu was built.
    const auto aggiungi = [this](const QString& titolo, std::function<QDateTime()> fine) {
        QObject::connect(sottomenuPausa_->addAction(titolo), &QAction::triggered, menu_.get(),
                         [this, fine] { comandi_.pausa(fine()); });
    };
    aggiungi(TestiMenu::titoloPausa15, [this] { return comandi_.adesso().addSecs(15 * 60); });
    aggiungi(TestiMenu::titoloPausaOra, [this] { return comandi_.adesso().addSecs(60 * 60); });
    aggiungi(TestiMenu::titoloPausaDomani,
             [this] { return Impostazioni::domaniMattina(comandi_.adesso()); });
    voceRiprendi_ = sottomenuPausa_->addAction(TestiMenu::titoloRiprendi);
    QObject::connect(voceRiprendi_, &QAction::triggered, menu_.get(),
                     [this] { comandi_.riprendi(); });
}

void MenuVassoio::aggiornaStato(bool permesso, bool leggi, const QString& scelta,
                                const std::optional<QDateTime>& finePausa) {
    voceStato_->setText(TestiMenu::titoloStato(permesso));
    voceLeggi_->setChecked(leggi);
    for (QAction* voce : sottomenuPersonaggio_->actions()) {
        // The type is tested first because toString() also converts other types: a number 3 would
        // otherwise match the choice "3".
        const QVariant valore = voce->data();
        voce->setChecked(valore.typeId() == QMetaType::QString && valore.toString() == scelta);
    }
    voceStatoPausa_->setVisible(finePausa.has_value());
    if (finePausa) voceStatoPausa_->setText(TestiMenu::statoPausa(*finePausa, comandi_.adesso()));
    voceRiprendi_->setVisible(finePausa.has_value());
}

// clear() deletes the old items and their connections with them. Each new item keeps only its
// position in `voci`, which rivedi receives, so the list must be refreshed whenever it changes or
// a click would name another entry. An empty list gives a disabled placeholder and a disabled
// clearing item.
void MenuVassoio::aggiornaUltime(const QList<UltimeNotifiche::Voce>& voci) {
    sottomenuUltime_->clear();
    if (voci.isEmpty())
        sottomenuUltime_->addAction(TestiMenu::titoloNessunaUltima)->setEnabled(false);
    for (int i = 0; i < voci.size(); ++i) {
        const UltimeNotifiche::Voce& v = voci.at(i);
        QObject::connect(
            sottomenuUltime_->addAction(TestiMenu::titoloUltima(v.ora, v.app, v.titolo)),
            &QAction::triggered, menu_.get(), [this, i] { comandi_.rivedi(i); });
    }
    sottomenuUltime_->addSeparator();
    QAction* svuota = sottomenuUltime_->addAction(TestiMenu::titoloSvuota);
    svuota->setEnabled(!voci.isEmpty());
    QObject::connect(svuota, &QAction::triggered, menu_.get(),
                     [this] { comandi_.svuotaUltime(); });
}

// Only the text changes; the item keeps its connection to salvaDiagnostica.
void MenuVassoio::aggiornaDiagnostica(const QString& titolo) { voceDiagnostica_->setText(titolo); }

}  // namespace ciarlino
