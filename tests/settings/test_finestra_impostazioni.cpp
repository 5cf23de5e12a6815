#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>
#include <vector>

#include "settings/avvio_al_login.h"
#include "settings/impostazioni.h"
#include "settings/vista/finestra_impostazioni.h"
#include "settings/vista/impostazioni_view.h"
#include "supporto/supporto.h"

namespace ciarlino {
namespace {

QString fileImpostazioni() { return ArchivioJson::percorsoPredefinito(); }

// The settings file as another process would read it.
QJsonObject letti() {
    return QJsonDocument::fromJson(test::leggiFile(fileImpostazioni()).toUtf8()).object();
}

class FinestraTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::svuotaCasaDiTest();
        Impostazioni::usaArchivio(nullptr);
        Impostazioni::registraPredefiniti();
    }
    void TearDown() override {
        finestra.reset();
        Impostazioni::usaArchivio(nullptr);
    }

    // A window with an in-memory login start (on or off).
    FinestraImpostazioni& apri(bool avvioAbilitato = false) {
        auto avvio = std::make_unique<AvvioInMemoria>(avvioAbilitato);
        avvio_ = avvio.get();
        finestra = std::make_unique<FinestraImpostazioni>(
            [this](Personaggio p) { anteprime.push_back(p); }, nullptr, std::move(avvio));
        return *finestra;
    }
    ImpostazioniView& vista() { return finestra->vista(); }

    std::unique_ptr<FinestraImpostazioni> finestra;
    std::vector<Personaggio> anteprime;
    AvvioInMemoria* avvio_ = nullptr;
};

QString testoSezione(const QGroupBox* sezione) {
    QStringList testi;
    for (const QLabel* l : sezione->findChildren<QLabel*>()) testi << l->text();
    return testi.join('\n');
}

TEST_F(FinestraTest, window_isTitledAndSized) {
    FinestraImpostazioni& f = apri();
    EXPECT_EQ(f.windowTitle(), "Ciarlino — Impostazioni");
    EXPECT_EQ(f.size(), QSize(520, 640));
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&f);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::Window);
    EXPECT_EQ(a->text(QAccessible::Name), "Ciarlino — Impostazioni");
}

TEST_F(FinestraTest, freshInstallation_showsTheDefaults) {
    for (const bool login : {false, true}) {
        apri(login).mostra();
        EXPECT_EQ(vista().sceltaGenerale()->currentText(), "🦖 Dinosauro");
        EXPECT_TRUE(vista().sceltePerApp().empty());
        const auto sezioni = finestra->findChildren<QGroupBox*>();
        ASSERT_EQ(sezioni.size(), 3);
        EXPECT_EQ(testoSezione(sezioni[1]),
                  "Le app compaiono qui appena arriva la loro prima notifica. Se il sistema non "
                  "indica da quale app arriva, vale la scelta generale.");
        EXPECT_FALSE(vista().interruttoreLeggi()->isChecked());
        EXPECT_TRUE(vista().interruttoreNascondi()->isChecked());
        EXPECT_TRUE(vista().interruttore3D()->isChecked());
        EXPECT_FALSE(vista().interruttoreLog()->isChecked());
        EXPECT_EQ(vista().interruttoreAvvio()->isChecked(), login);
    }
    // Showing the window writes nothing.
    EXPECT_FALSE(QFileInfo::exists(fileImpostazioni()));
}

TEST_F(FinestraTest, generalPicker_writesTheChoice) {
    apri().mostra();
    QComboBox* scelta = vista().sceltaGenerale();
    ASSERT_EQ(scelta->count(), 9);
    EXPECT_EQ(scelta->itemText(3), "🧑‍🚀 Astronauta");
    EXPECT_EQ(scelta->itemText(8), "🎲 Casuale ogni volta");

    scelta->setCurrentIndex(1);
    EXPECT_EQ(letti().value("personaggio").toString(), "gatto");
    scelta->setCurrentIndex(8);
    EXPECT_EQ(letti().value("personaggio").toString(), "casuale");
}

struct CasoInterruttore {
    const char* chiave;
    QCheckBox* (ImpostazioniView::*interruttore)() const;
    const char* testo;
};
void PrintTo(const CasoInterruttore& c, std::ostream* os) { *os << c.chiave; }

class Interruttore : public FinestraTest, public ::testing::WithParamInterface<CasoInterruttore> {};

TEST_P(Interruttore, togglingWritesItsSetting) {
    apri().mostra();
    QCheckBox* c = (vista().*GetParam().interruttore)();
    EXPECT_EQ(c->text(), GetParam().testo);
    const bool prima = c->isChecked();
    c->click();
    EXPECT_EQ(letti().value(GetParam().chiave), QJsonValue(!prima));
    c->click();
    EXPECT_EQ(letti().value(GetParam().chiave), QJsonValue(prima));
}

INSTANTIATE_TEST_SUITE_P(
    Opzioni, Interruttore,
    ::testing::Values(
        CasoInterruttore{"leggiAVoce", &ImpostazioniView::interruttoreLeggi,
                         "Leggi i messaggi a voce"},
        CasoInterruttore{"nascondiBannerOriginale", &ImpostazioniView::interruttoreNascondi,
                         "Nascondi il banner originale del sistema"},
        CasoInterruttore{"grafica3D", &ImpostazioniView::interruttore3D,
                         "Grafica 3D (se spenta: dinosauro 2D)"},
        CasoInterruttore{
            "logDiagnostico", &ImpostazioniView::interruttoreLog,
            "Salva un log di diagnostica in Download (contiene i testi delle notifiche)"}),
    [](const auto& info) { return std::string(info.param.chiave); });

TEST_F(FinestraTest, previewButtons_callThePreviewAndWriteNothing) {
    apri().mostra();
    const auto& pulsanti = vista().pulsantiAnteprima();
    ASSERT_EQ(pulsanti.size(), 8u);
    EXPECT_EQ(pulsanti[1]->text(), "🐱 Anteprima");
    EXPECT_EQ(pulsanti[3]->text(), "🧑‍🚀 Anteprima");
    pulsanti[1]->click();
    pulsanti[7]->click();
    EXPECT_EQ(anteprime, (std::vector<Personaggio>{Personaggio::gatto, Personaggio::panda}));
    EXPECT_FALSE(QFileInfo::exists(fileImpostazioni()));
}

TEST_F(FinestraTest, perAppRows_reloadOnEveryShow) {
    Impostazioni::ricordaApp("Posta");
    FinestraImpostazioni& f = apri();
    f.mostra();
    ASSERT_EQ(vista().sceltePerApp().size(), 1u);

    // Apps seen while the window is hidden show at the next opening, in order.
    f.close();
    Impostazioni::ricordaApp("Calendario");
    Impostazioni::ricordaApp("Zoom");
    f.mostra();
    QStringList nomi;
    for (QComboBox* c : vista().sceltePerApp()) nomi << c->accessibleName();
    EXPECT_EQ(nomi, (QStringList{"Calendario", "Posta", "Zoom"}));

    // Asked to show again while open, the window brings in the new apps too.
    Impostazioni::ricordaApp("Agenda");
    f.mostra();
    EXPECT_EQ(vista().sceltePerApp().size(), 4u);
    EXPECT_EQ(vista().sceltePerApp().front()->accessibleName(), "Agenda");
}

TEST_F(FinestraTest, perAppPicker_storesTheWholeWorkingCopy) {
    Impostazioni::ricordaApp("Posta");
    Impostazioni::ricordaApp("Slack");
    Impostazioni::impostaPerApp({{"Slack", "robot"}});
    apri().mostra();
    ASSERT_EQ(vista().sceltePerApp().size(), 2u);
    QComboBox* posta = vista().sceltePerApp()[0];
    QComboBox* slack = vista().sceltePerApp()[1];
    EXPECT_EQ(posta->currentText(), "Come la scelta generale");
    EXPECT_EQ(slack->currentText(), "🤖 Robottino");
    ASSERT_EQ(posta->count(), 10);
    EXPECT_EQ(posta->itemText(9), "🎲 Casuale");

    posta->setCurrentIndex(2);  // 🐱 Gattino
    EXPECT_EQ(letti().value("personaggiPerApp").toObject(),
              (QJsonObject{{"Posta", "gatto"}, {"Slack", "robot"}}));

    // The general choice is stored for the app, and the app keeps its row.
    slack->setCurrentIndex(0);
    EXPECT_EQ(letti().value("personaggiPerApp").toObject(),
              (QJsonObject{{"Posta", "gatto"}, {"Slack", "predefinito"}}));
    finestra->close();
    finestra->mostra();
    ASSERT_EQ(vista().sceltePerApp().size(), 2u);
    EXPECT_EQ(vista().sceltePerApp()[1]->currentText(), "Come la scelta generale");
}

TEST_F(FinestraTest, unknownPerAppEntry_showsNoEntry) {
    Impostazioni::ricordaApp("Posta");
    Impostazioni::impostaPerApp({{"Posta", "drago"}});
    apri().mostra();
    ASSERT_EQ(vista().sceltePerApp().size(), 1u);
    EXPECT_EQ(vista().sceltePerApp()[0]->currentIndex(), -1);
}

TEST_F(FinestraTest, appNames_areShownAsPlainText) {
    Impostazioni::ricordaApp("<b>Posta</b> &amp;");
    apri().mostra();
    const auto etichette = finestra->findChildren<QLabel*>();
    const auto nome = std::find_if(etichette.begin(), etichette.end(),
                                   [](QLabel* l) { return l->text() == "<b>Posta</b> &amp;"; });
    ASSERT_NE(nome, etichette.end());
    EXPECT_EQ((*nome)->textFormat(), Qt::PlainText);
}

TEST_F(FinestraTest, changesMadeElsewhere_showWhileOpen) {
    apri().mostra();
    // Another process rewrites the settings file.
    ArchivioJson altro(fileImpostazioni());
    altro.impostaBooleano("leggiAVoce", true);
    altro.impostaBooleano("grafica3D", false);
    altro.impostaTesto("personaggio", "panda");

    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return vista().interruttoreLeggi()->isChecked() &&
                   !vista().interruttore3D()->isChecked() &&
                   vista().sceltaGenerale()->currentText() == "🐼 Panda";
        },
        10000));
    // Following the file writes nothing back.
    EXPECT_EQ(letti(),
              (QJsonObject{{"leggiAVoce", true}, {"grafica3D", false}, {"personaggio", "panda"}}));
}

TEST_F(FinestraTest, followingTheSettings_writesNothing) {
    auto archivio = std::make_unique<ArchivioInMemoria>(
        QJsonObject{{"personaggio", "casuale"}, {"logDiagnostico", true}});
    ArchivioInMemoria* memoria = archivio.get();
    Impostazioni::usaArchivio(std::move(archivio));
    Impostazioni::registraPredefiniti();
    apri().mostra();
    vista().sincronizza();
    EXPECT_EQ(vista().sceltaGenerale()->currentText(), "🎲 Casuale ogni volta");
    EXPECT_TRUE(vista().interruttoreLog()->isChecked());
    EXPECT_TRUE(memoria->chiaviScritte().isEmpty());
}

TEST_F(FinestraTest, loginSwitch_createsAndRemovesTheAutostartEntry) {
    const QString voce = test::casaDiTest() + "/.config/autostart/ciarlino.desktop";
    finestra = std::make_unique<FinestraImpostazioni>(
        [](Personaggio) {}, nullptr,
        std::make_unique<AvvioXdg>("/usr/bin/ciarlino", AvvioXdg::cartellaPredefinita()));
    finestra->mostra();
    QCheckBox* c = vista().interruttoreAvvio();
    EXPECT_EQ(c->text(), "Avvia Ciarlino all'accesso");
    EXPECT_FALSE(c->isChecked());

    c->click();
    EXPECT_TRUE(c->isChecked());
    EXPECT_TRUE(test::leggiFile(voce).contains("\nExec=/usr/bin/ciarlino\n"));
    c->click();
    EXPECT_FALSE(c->isChecked());
    EXPECT_FALSE(QFileInfo::exists(voce));
}

TEST_F(FinestraTest, loginSwitchThatFails_showsTheRealState) {
    apri(false).mostra();
    QCheckBox* c = vista().interruttoreAvvio();
    avvio_->falliscaCon(false);
    c->click();
    EXPECT_FALSE(c->isChecked());

    // A failure that still left the program starting at login shows it on.
    avvio_->falliscaCon(true);
    c->click();
    EXPECT_TRUE(c->isChecked());
    c->click();
    EXPECT_TRUE(c->isChecked());
    EXPECT_EQ(avvio_->cambiamenti(), 3);
}

TEST_F(FinestraTest, everyControl_isNamedByItsLabelAndEverySectionIsATitledGroup) {
    Impostazioni::ricordaApp("Posta");
    apri().mostra();

    const auto sezioni = finestra->findChildren<QGroupBox*>();
    QStringList titoli;
    for (QGroupBox* s : sezioni) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(s);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->role(), QAccessible::Grouping);
        EXPECT_EQ(a->text(QAccessible::Name), s->title());
        titoli << s->title();
    }
    EXPECT_EQ(titoli,
              (QStringList{"Personaggio", "Un personaggio diverso per ogni app", "Opzioni"}));

    std::vector<std::pair<QWidget*, QString>> controlli;
    for (QAbstractButton* b : finestra->findChildren<QAbstractButton*>())
        controlli.emplace_back(b, b->text());
    controlli.emplace_back(vista().sceltaGenerale(), "Personaggio");
    controlli.emplace_back(vista().sceltePerApp().at(0), "Posta");
    EXPECT_EQ(controlli.size(), 8u + 5u + 2u);
    for (const auto& [w, etichetta] : controlli) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        ASSERT_NE(a, nullptr);
        if (qobject_cast<QComboBox*>(w)) {
            // A list box reads its current entry as its name; its label comes
            // with the label relation, as screen readers expect.
            QStringList etichette;
            for (const auto& [altro, relazione] : a->relations(QAccessible::Label))
                etichette << altro->text(QAccessible::Name);
            EXPECT_TRUE(etichette.contains(etichetta)) << etichette.join(", ").toStdString();
        } else {
            EXPECT_EQ(a->text(QAccessible::Name), etichetta) << w->metaObject()->className();
        }
        // Every control sits in one of the three sections.
        QWidget* su = w->parentWidget();
        while (su && !qobject_cast<QGroupBox*>(su)) su = su->parentWidget();
        EXPECT_NE(su, nullptr) << etichetta.toStdString();
    }
}

TEST_F(FinestraTest, ctrlW_hidesTheWindowAndKeepsIt) {
    FinestraImpostazioni& f = apri();
    f.mostra();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    QTest::keyClick(&f, Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(f.isVisible());
    f.mostra();
    EXPECT_TRUE(f.isVisible());
}

TEST_F(FinestraTest, ctrlQ_quitsTheApplication) {
    FinestraImpostazioni& f = apri();
    f.mostra();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    bool premuto = false;
    QTimer::singleShot(0, &f, [&] {
        premuto = true;
        QTest::keyClick(&f, Qt::Key_Q, Qt::ControlModifier);
    });
    // Should the shortcut do nothing, the loop ends with another code.
    QTimer scadenza;
    scadenza.setSingleShot(true);
    QObject::connect(&scadenza, &QTimer::timeout, [] { QCoreApplication::exit(7); });
    scadenza.start(10000);
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_TRUE(premuto);
}

}  // namespace
}  // namespace ciarlino
