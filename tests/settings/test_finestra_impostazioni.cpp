/*
 * Drives the settings window inside the test process: controls are clicked, chosen or focused
 * through the view's accessors, and the effect is read back from the JSON settings file, the
 * Impostazioni functions or Qt's accessibility interfaces. Settings are reached through static
 * functions and so are shared between tests; the FinestraTest fixture therefore empties the test
 * home and resets the store around each of its tests. A test prepares the settings first, then
 * calls apri(), which builds the window, and mostra(), which loads and shows it. Parameterised
 * suites on the same fixture repeat one body over switches, palettes and outside writers.
 */
#include <QtTest/qtestspontaneevent.h>
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFocusFrame>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QTimer>
#include <memory>
#include <vector>

#include "settings/avvio_al_login.h"
#include "settings/impostazioni.h"
#include "settings/vista/contrasto.h"
#include "settings/vista/finestra_impostazioni.h"
#include "tavolozza_scura.h"
#include "settings/vista/impostazioni_view.h"
#include "supporto/nome_caso.h"
#include "supporto/supporto.h"

namespace ciarlino {
namespace {

QString fileImpostazioni() { return ArchivioJson::percorsoPredefinito(); }

// The settings file as another process would read it.
QJsonObject letti() {
    // Content that does not parse gives an empty object. A key missing from it is Undefined, which
    // is not equal to false, so comparing with QJsonValue(false) also proves that the key was
    // written.
    return QJsonDocument::fromJson(test::leggiFile(fileImpostazioni()).toUtf8()).object();
}

class FinestraTest : public ::testing::Test {
protected:
    // The home is emptied before settings or window are used, so nothing left by an earlier test
    // is found. Defaults are registered after the store is set; a test that swaps the store
    // repeats these two steps in that order.
    void SetUp() override {
        test::svuotaCasaDiTest();
        Impostazioni::usaArchivio(nullptr);
        Impostazioni::registraPredefiniti();
    }
    // The window goes before the store is reset, so no open window is left following a store that
    // is being replaced.
    void TearDown() override {
        finestra.reset();
        Impostazioni::usaArchivio(nullptr);
    }

    // A window with an in-memory login start (on or off).
    FinestraImpostazioni& apri(bool avvioAbilitato = false) {
        auto avvio = std::make_unique<AvvioInMemoria>(avvioAbilitato);
        // Taken before the move below, which empties the local pointer.
        avvio_ = avvio.get();
        // Calling apri() again replaces the window: the new one is built before the old one is
        // destroyed, and references taken from the old one or its view end there.
        finestra = std::make_unique<FinestraImpostazioni>(
            [this](Personaggio p) { anteprime.push_back(p); }, nullptr, std::move(avvio));
        return *finestra;
    }
    // Valid only after apri() or another assignment to finestra, since it dereferences the window.
    ImpostazioniView& vista() { return finestra->vista(); }

    std::unique_ptr<FinestraImpostazioni> finestra;
    // Characters passed to the preview callback, in the order of the clicks.
    std::vector<Personaggio> anteprime;
    // Borrowed: the window owns the object, so this may be used only while that window lives.
    AvvioInMemoria* avvio_ = nullptr;
};

// Joins the text of all labels in the section, nested ones included. Comparing the whole result
// therefore also shows that no other label is there.
QString testoSezione(const QGroupBox* sezione) {
    QStringList testi;
    for (const QLabel* l : sezione->findChildren<QLabel*>()) testi << l->text();
    return testi.join('\n');
}

// The names of the per-app rows, as shown.
QStringList nomiRighe(const ImpostazioniView& v) {
    QStringList nomi;
    // Asked of the accessibility interface because a label's raw text() may carry ampersand marks
    // for shortcuts, which are not part of the name shown.
    for (const RigaApp& r : v.righeApp())
        nomi << QAccessible::queryAccessibleInterface(r.nome)->text(QAccessible::Name);
    return nomi;
}

TEST_F(FinestraTest, window_isTitledAndSized) {
    FinestraImpostazioni& f = apri();
    f.mostra();
    EXPECT_EQ(f.windowTitle(), "Ciarlino — Impostazioni");
    EXPECT_EQ(f.size(), QSize(520, 640));
    // The sections fill the window: the options end near its bottom edge.
    const auto sezioni = f.findChildren<QGroupBox*>();
    ASSERT_EQ(sezioni.size(), 3);
    // Mapped to window coordinates, because a section's own geometry is relative to its parent
    // widget.
    const QRect opzioni(sezioni[2]->mapTo(&f, QPoint(0, 0)), sezioni[2]->size());
    // With a height of 640 the last section must reach at least y = 616.
    EXPECT_GE(opzioni.bottom(), f.height() - 24);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&f);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::Window);
    EXPECT_EQ(a->text(QAccessible::Name), "Ciarlino — Impostazioni");
}

TEST_F(FinestraTest, freshInstallation_showsTheDefaults) {
    // The same fresh settings with the login start off and on: only the last switch may differ,
    // which shows that its state comes from the login object and not from the settings.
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
    // Eight characters and the random entry at the end, so the last index is 8.
    ASSERT_EQ(scelta->count(), 9);
    EXPECT_EQ(scelta->itemText(3), "🧑‍🚀 Astronauta");
    EXPECT_EQ(scelta->itemText(8), "🎲 Casuale ogni volta");

    // Choosing an entry writes at once, with no confirming step. The file holds a short key,
    // "gatto" for index 1, and not the text or the position.
    scelta->setCurrentIndex(1);
    EXPECT_EQ(letti().value("personaggio").toString(), "gatto");
    scelta->setCurrentIndex(8);
    EXPECT_EQ(letti().value("personaggio").toString(), "casuale");
}

struct CasoInterruttore {
    const char* nome;  // the setting's key
    // A pointer to the view's accessor, not to a check box: the cases are made before any window
    // exists, and the test applies it to the view it has just opened.
    QCheckBox* (ImpostazioniView::*interruttore)() const;
    const char* testo;
};
// Found by GoogleTest through the argument's namespace; failure messages then show the setting's
// key instead of the structure's bytes.
void PrintTo(const CasoInterruttore& c, std::ostream* os) { *os << c.nome; }

class Interruttore : public FinestraTest, public ::testing::WithParamInterface<CasoInterruttore> {};

TEST_P(Interruttore, togglingWritesItsSetting) {
    apri().mostra();
    // The parentheses are needed because a call binds more tightly than the .* operator.
    QCheckBox* c = (vista().*GetParam().interruttore)();
    EXPECT_EQ(c->text(), GetParam().testo);
    // Some switches start on and others off, so the expected values are relative to the first
    // state.
    const bool prima = c->isChecked();
    c->click();
    EXPECT_EQ(letti().value(GetParam().nome), QJsonValue(!prima));
    c->click();
    // Back at its first state the setting is still written out: the key stays in the file with
    // that value and is not removed.
    EXPECT_EQ(letti().value(GetParam().nome), QJsonValue(prima));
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
    ciarlino::test::NomeDelCaso{});

TEST_F(FinestraTest, previewButtons_callThePreviewAndWriteNothing) {
    apri().mostra();
    const auto& pulsanti = vista().pulsantiAnteprima();
    ASSERT_EQ(pulsanti.size(), 8u);
    // Each names its character, to the eye and to a screen reader; its emoji is
    // an icon drawn in colour.
    EXPECT_EQ(pulsanti[1]->text(), "Gattino");
    EXPECT_EQ(pulsanti[1]->accessibleName(), "Anteprima: Gattino");
    EXPECT_EQ(pulsanti[3]->toolTip(), "Anteprima: Astronauta");
    for (QPushButton* b : pulsanti) {
        EXPECT_FALSE(b->icon().isNull()) << b->text().toStdString();
        EXPECT_GE(b->iconSize().height(), 20);
    }
    // Positions 1 and 7 must give gatto and panda, which ties the order of the buttons to that of
    // the characters.
    pulsanti[1]->click();
    pulsanti[7]->click();
    EXPECT_EQ(anteprime, (std::vector<Personaggio>{Personaggio::gatto, Personaggio::panda}));
    EXPECT_FALSE(QFileInfo::exists(fileImpostazioni()));
}

TEST_F(FinestraTest, perAppRows_reloadOnEveryShow) {
    // Remembered before the window is shown, so that the first opening already has a row.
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
    // Sorted by name and not by arrival: Posta was seen first but stands second.
    EXPECT_EQ(nomi, (QStringList{"Calendario", "Posta", "Zoom"}));

    // Asked to show again while open, the window brings in the new apps too.
    Impostazioni::ricordaApp("Agenda");
    f.mostra();
    EXPECT_EQ(vista().sceltePerApp().size(), 4u);
    // The newcomer sorts to the front, so a row's index may change at any reload; rows have to be
    // fetched again after mostra().
    EXPECT_EQ(vista().sceltePerApp().front()->accessibleName(), "Agenda");
}

TEST_F(FinestraTest, perAppRows_areSortedForReadingWithoutTheProgramItself) {
    // The names cover four rules: numbers compare by value (App1, app2, App10), case does not
    // count, É sorts as an E, and the program's own name gets no row. Seven names go in and six
    // rows come out.
    for (const char* app : {"App10", "app2", "Zoom", "Ciarlino", "App1", "agenda", "Éclair"})
        Impostazioni::ricordaApp(QString::fromUtf8(app));
    const QStringList memorizzate = Impostazioni::appViste();
    apri().mostra();
    EXPECT_EQ(nomiRighe(vista()),
              (QStringList{"agenda", "App1", "app2", "App10", "Éclair", "Zoom"}));
    // Only the rows are sorted so; the stored list stays as it was.
    EXPECT_EQ(Impostazioni::appViste(), memorizzate);
}

TEST_F(FinestraTest, perAppVoiceAndMute_writtenAtOnceAndForgottenWithTheApp) {
    for (const char* app : {"Posta", "Slack"}) Impostazioni::ricordaApp(app);
    // Slack has stored choices and Posta has none, so the rows show stored values and defaults
    // side by side.
    Impostazioni::impostaVocePerApp("Slack", Impostazioni::voceNo);
    Impostazioni::impostaSilenziata("Slack", true);
    FinestraImpostazioni& f = apri();
    f.mostra();
    ASSERT_EQ(vista().righeApp().size(), 2u);
    // References into the view's rows, used only until a row is forgotten, because the list
    // changes then.
    const RigaApp& posta = vista().righeApp()[0];
    const RigaApp& slack = vista().righeApp()[1];
    // The stored choices show.
    EXPECT_EQ(posta.voce->currentText(), "Come la scelta generale");
    EXPECT_FALSE(posta.silenziata->isChecked());
    EXPECT_EQ(slack.voce->currentText(), "No");
    EXPECT_TRUE(slack.silenziata->isChecked());
    QStringList voci;
    for (int i = 0; i < posta.voce->count(); ++i) voci << posta.voce->itemText(i);
    EXPECT_EQ(voci, (QStringList{"Come la scelta generale", "Sì", "No"}));

    // Index 1 is "Sì", stored as "si". The comparison covers the whole object, so Slack's "no"
    // must survive a change to Posta.
    posta.voce->setCurrentIndex(1);
    posta.silenziata->click();
    EXPECT_EQ(letti().value("vocePerApp").toObject(),
              (QJsonObject{{"Posta", "si"}, {"Slack", "no"}}));
    // Posta is listed before Slack although it was muted later.
    EXPECT_EQ(letti().value("appSilenziate").toArray(), (QJsonArray{"Posta", "Slack"}));
    slack.silenziata->click();
    EXPECT_EQ(letti().value("appSilenziate").toArray(), (QJsonArray{"Posta"}));

    vista().righeApp()[0].dimentica->click();
    // Waits with the event loop running, as the row need not be gone when click() returns.
    EXPECT_TRUE(QTest::qWaitFor([&] { return vista().righeApp().size() == 1; }));
    EXPECT_EQ(letti().value("vocePerApp").toObject(), (QJsonObject{{"Slack", "no"}}));
    EXPECT_EQ(letti().value("appSilenziate").toArray(), QJsonArray{});
}

TEST_F(FinestraTest, sizeAndPrivacy_writeTheirSettingsAndFollowThem) {
    FinestraImpostazioni& f = apri();
    f.mostra();
    QComboBox* dimensione = vista().sceltaDimensione();
    EXPECT_EQ(dimensione->currentText(), "100 %");
    EXPECT_EQ(dimensione->count(), 3);
    // The three sizes are 100, 150 and 200, so index 2 is 200. It is stored as a number, without
    // the percent sign shown in the list.
    dimensione->setCurrentIndex(2);
    EXPECT_EQ(letti().value("dimensione"), QJsonValue(200));
    EXPECT_EQ(Impostazioni::dimensione(), 200);
    EXPECT_FALSE(vista().interruttoreSoloTitolo()->isChecked());
    EXPECT_TRUE(vista().interruttoreIcona()->isChecked());
    // These two start at opposite states, so one click on each gives true for the first and false
    // for the second.
    vista().interruttoreSoloTitolo()->click();
    vista().interruttoreIcona()->click();
    EXPECT_EQ(letti().value("soloAppETitolo"), QJsonValue(true));
    EXPECT_EQ(letti().value("iconaDellaNotifica"), QJsonValue(false));

    // Changed elsewhere: the window follows.
    Impostazioni::d().impostaNumero(Impostazioni::chiaveDimensione, 150);
    // The number went straight to the store, past the controls; a direct call brings it in without
    // waiting for the file to be noticed.
    vista().sincronizza();
    EXPECT_EQ(dimensione->currentText(), "150 %");
}

TEST_F(FinestraTest, forgetting_removesTheAppAndItsChoice) {
    for (const char* app : {"Posta", "Slack", "Zoom"}) Impostazioni::ricordaApp(app);
    Impostazioni::impostaPerApp({{"Slack", "robot"}, {"Zoom", "casuale"}});
    FinestraImpostazioni& f = apri();
    f.mostra();
    // QApplication::focusWidget() is null while no window of the program is active, so the focus
    // checks below need this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    ASSERT_EQ(vista().righeApp().size(), 3u);
    EXPECT_EQ(vista().righeApp()[1].dimentica->text(), "Dimentica");

    // The middle row of three, so that a neighbour remains on either side and the order of the
    // rest can be checked.
    vista().righeApp()[1].dimentica->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return vista().righeApp().size() == 2; }));
    EXPECT_EQ(nomiRighe(vista()), (QStringList{"Posta", "Zoom"}));
    EXPECT_EQ(letti().value("appViste").toArray(), (QJsonArray{"Posta", "Zoom"}));
    EXPECT_EQ(letti().value("personaggiPerApp").toObject(), (QJsonObject{{"Zoom", "casuale"}}));
    // The focus stays in the list, on the row that took the forgotten one's place.
    EXPECT_EQ(QApplication::focusWidget(), vista().righeApp()[1].dimentica);
    // Its frame with it, although the rows it was among are gone.
    const auto cornici = f.findChildren<QFocusFrame*>();
    // A frame lost with the deleted rows would give 0 here, and an old one left beside a new one
    // would give 2.
    ASSERT_EQ(cornici.size(), 1);
    EXPECT_EQ(cornici[0]->widget(), vista().righeApp()[1].dimentica);

    // A new notification from a forgotten app brings it back, with no choice of its own.
    Impostazioni::ricordaApp("Slack");
    f.mostra();
    EXPECT_EQ(nomiRighe(vista()), (QStringList{"Posta", "Slack", "Zoom"}));
    EXPECT_EQ(vista().righeApp()[1].scelta->currentText(), "Come la scelta generale");

    for (int i = 0; i < 3; ++i) {
        // The last row is fetched anew on each pass, since the previous one is gone. The expected
        // count 2 - i runs through 2, 1 and 0.
        vista().righeApp().back().dimentica->click();
        QTest::qWaitFor([&, n = 2 - i] { return vista().righeApp().size() == size_t(n); });
    }
    EXPECT_TRUE(vista().righeApp().empty());
    EXPECT_EQ(letti().value("appViste").toArray(), QJsonArray{});
    // With no row left to take the focus, it goes to the first switch of the options below.
    EXPECT_EQ(QApplication::focusWidget(), vista().interruttoreLeggi());
    EXPECT_TRUE(testoSezione(f.findChildren<QGroupBox*>()[1]).startsWith("Le app compaiono"));
}

TEST_F(FinestraTest, wheelOverPickersWithoutFocus_scrollsTheListAndWritesNothing) {
    // Enough rows to overflow the list; the assertion on the scroll bar's maximum makes sure of
    // it, as otherwise there would be nothing to scroll.
    for (int i = 1; i <= 30; ++i) Impostazioni::ricordaApp(QStringLiteral("Prova%1").arg(i));
    Impostazioni::impostaPerApp({{"Prova1", "gatto"}});
    const QString prima = test::leggiFile(fileImpostazioni());
    FinestraImpostazioni& f = apri();
    f.mostra();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    // Puts the focus on a switch, so that none of the pickers has it when the wheel turns over
    // them.
    vista().interruttoreLeggi()->setFocus();

    // The list scrolls inside its own section; the options stay in view.
    QScrollBar* barra = vista().elencoApp()->verticalScrollBar();
    ASSERT_GT(barra->maximum(), 0);
    EXPECT_TRUE(vista().interruttoreAvvio()->isVisibleTo(&f));

    // Sends wheel notches to the middle of a widget. Qt counts 120 for one notch and negative
    // values turn towards the user, so a positive number here scrolls down.
    const auto rotella = [](QWidget* w, int scatti) {
        const QPointF centro = QRectF(w->rect()).center();
        QWheelEvent e(centro, w->mapToGlobal(centro), QPoint(), QPoint(0, -120 * scatti),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // As the window system delivers it (sendEvent would make it synthetic): Qt hands
        // an ignored wheel on only then.
        QSpontaneKeyEvent::setSpontaneous(&e);
        qApp->notify(w, &e);
    };
    std::vector<QComboBox*> scelte{vista().sceltaGenerale()};
    scelte.insert(scelte.end(), vista().sceltePerApp().begin(), vista().sceltePerApp().end());
    QStringList mostrate;
    for (QComboBox* s : scelte) mostrate << s->currentText();
    for (QComboBox* s : scelte) {
        // Down, up and down again tries both directions and leaves a net notch down. A picker that
        // reacted would end on another entry, and the list is left scrolled.
        rotella(s, 1);
        rotella(s, -1);
        rotella(s, 1);
    }
    QStringList dopo;
    for (QComboBox* s : scelte) dopo << s->currentText();
    EXPECT_EQ(dopo, mostrate);
    // The whole file is compared as text, so even a rewrite with changed formatting would be
    // noticed.
    EXPECT_EQ(test::leggiFile(fileImpostazioni()), prima);
    // The wheel went on to the list, which scrolled.
    EXPECT_GT(barra->value(), 0);

    // A picker that has the focus takes the wheel as usual.
    QComboBox* prova1 = vista().sceltePerApp()[0];
    prova1->setFocus();
    // Prova1 holds "gatto", entry 2 of the list after the general choice and Dinosauro. One notch
    // down moves it to entry 3, Cagnolino, and that is stored.
    rotella(prova1, 1);
    EXPECT_EQ(prova1->currentText(), "🐶 Cagnolino");
    EXPECT_EQ(letti().value("personaggiPerApp").toObject().value("Prova1"), "cane");
}

TEST_F(FinestraTest, tab_walksTheControlsInVisualOrderWithAVisibleFrame) {
    for (const char* app : {"Slack", "Posta"}) Impostazioni::ricordaApp(app);
    FinestraImpostazioni& f = apri();
    f.mostra();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    vista().sceltaGenerale()->setFocus(Qt::TabFocusReason);
    const QFocusFrame* cornice = f.findChild<QFocusFrame*>();
    ASSERT_NE(cornice, nullptr);

    QStringList catena;
    QList<QPoint> posti;
    // The stops are the general picker, eight previews, two rows of four controls, eight options
    // and the first picker again, 26 in all. The last one shows that the chain closes.
    for (int i = 0; i < 1 + 8 + 8 + 8 + 1; ++i) {
        QWidget* w = QApplication::focusWidget();
        ASSERT_NE(w, nullptr);
        catena << w->accessibleName();
        posti << w->mapTo(&f, QPoint(0, 0));
        // The focused control has the frame around it, drawn.
        EXPECT_EQ(cornice->widget(), w) << w->accessibleName().toStdString();
        EXPECT_TRUE(cornice->isVisible());
        // Moves the focus on for the next pass; the expected order comes from the window itself,
        // since the test sends nothing but Tab.
        QTest::keyClick(w, Qt::Key_Tab);
    }
    EXPECT_EQ(catena,
              (QStringList{"Personaggio",
                           "Anteprima: Dinosauro",
                           "Anteprima: Gattino",
                           "Anteprima: Cagnolino",
                           "Anteprima: Astronauta",
                           "Anteprima: Robottino",
                           "Anteprima: Pinguino",
                           "Anteprima: Fantasmino",
                           "Anteprima: Panda",
                           "Posta",
                           "Dimentica: Posta",
                           "Voce: Posta",
                           "Silenziata: Posta",
                           "Slack",
                           "Dimentica: Slack",
                           "Voce: Slack",
                           "Silenziata: Slack",
                           "Leggi i messaggi a voce",
                           "Nascondi il banner originale del sistema",
                           "Grafica 3D (se spenta: dinosauro 2D)",
                           "Salva un log di diagnostica in Download (contiene i testi "
                           "delle notifiche)",
                           "Mostra solo app e titolo (il testo non si vede e non si legge)",
                           "Mostra l'icona della notifica (se spenta: sempre la campanella)",
                           "Avvia Ciarlino all'accesso",
                           "Dimensione",
                           "Personaggio"}));
    // Visual order: each stop is right of the one before on its line, or below it.
    for (qsizetype i = 1; i + 1 < posti.size(); ++i) {
        // The tops are compared exactly: controls on one line need the same y, and x decides only
        // then. The loop stops before the final stop, which jumps back up to the first picker.
        const bool avanti = posti[i].y() > posti[i - 1].y() ||
                            (posti[i].y() == posti[i - 1].y() && posti[i].x() > posti[i - 1].x());
        EXPECT_TRUE(avanti) << catena[i].toStdString();
    }
}

// A palette of the desktop's, light or dark, for the whole application.
struct CasoTavolozza {
    const char* nome;
    // A function and not a palette, so the colours are made when the test runs rather than when
    // the cases are registered.
    QPalette (*tavolozza)();
};
void PrintTo(const CasoTavolozza& c, std::ostream* os) { *os << c.nome; }

QPalette chiara() {
    // The factory hands over ownership of the style. The palette is returned by value and outlives
    // it.
    const std::unique_ptr<QStyle> stile(QStyleFactory::create("Fusion"));
    return stile->standardPalette();
}
QPalette scura() { return test::tavolozzaScura(); }

class Contrasti : public FinestraTest, public ::testing::WithParamInterface<CasoTavolozza> {
protected:
    // The palette is set before a window is built, so its widgets start out with these colours.
    void SetUp() override {
        FinestraTest::SetUp();
        originale_ = QApplication::palette();
        QApplication::setPalette(GetParam().tavolozza());
    }
    // The base class destroys the window first. The palette belongs to the whole application and
    // must be put back, or later tests would run with it.
    void TearDown() override {
        FinestraTest::TearDown();
        QApplication::setPalette(originale_);
    }

private:
    QPalette originale_;
};

TEST_P(Contrasti, everyText_readsAtLeast4_5To1) {
    // Once with the hint and once with rows of apps.
    for (const bool conApp : {false, true}) {
        if (conApp) Impostazioni::ricordaApp("Posta");
        apri().mostra();
        for (QWidget* w : finestra->findChildren<QWidget*>()) {
            // Widgets that are not on screen have no text to read and are skipped.
            if (!w->isVisible()) continue;
            const QPalette& t = w->palette();
            // Buttons and pickers draw their text on their own background, so they use another
            // pair of palette roles than labels, check boxes and group titles, which stand on the
            // window.
            const bool pulsante = qobject_cast<QPushButton*>(w) || qobject_cast<QComboBox*>(w);
            const bool testo = pulsante || qobject_cast<QLabel*>(w) ||
                               qobject_cast<QCheckBox*>(w) || qobject_cast<QGroupBox*>(w);
            if (!testo) continue;
            const auto ruoloTesto = pulsante ? QPalette::ButtonText : QPalette::WindowText;
            const auto ruoloFondo = pulsante ? QPalette::Button : QPalette::Window;
            // The active colours are asked for by name, so the result does not depend on whether
            // the window has the focus.
            const double r = Contrasto::rapporto(t.color(QPalette::Active, ruoloTesto),
                                                 t.color(QPalette::Active, ruoloFondo));
            EXPECT_GE(r, 4.5) << w->metaObject()->className() << " "
                              << w->accessibleName().toStdString();
        }
        // The focus frame stands out from the window.
        const QPalette& t = finestra->palette();
        // The highlight colour is adjusted for a ratio of 3.0 against the window, and the result
        // must reach it. This checks the computed colour, not the pixels of the frame.
        EXPECT_GE(Contrasto::rapporto(Contrasto::tintaVisibile(t.color(QPalette::Highlight),
                                                               t.color(QPalette::Window), 3.0),
                                      t.color(QPalette::Window)),
                  3.0);
        // Closes this pass's window, so the next one is built after Posta has been remembered and
        // with no other window open.
        finestra.reset();
    }
}

INSTANTIATE_TEST_SUITE_P(Tavolozze, Contrasti,
                         ::testing::Values(CasoTavolozza{"chiara", &chiara},
                                           CasoTavolozza{"scura", &scura}),
                         ciarlino::test::NomeDelCaso{});

TEST(ContrastoTest, secondaryText_isDimmedButKeeps4_5To1) {
    struct Caso {
        QColor testo, fondo;
    };
    // Dark text on light, light on dark, and a mid grey that leaves less room for dimming. By the
    // WCAG formula the grey on white is about 7.5 to 1, so the dimming check applies to it too.
    for (const Caso& c : {Caso{Qt::black, QColor(0xef, 0xef, 0xef)},
                          Caso{QColor(0xee, 0xee, 0xee), QColor(0x2d, 0x2d, 0x2d)},
                          Caso{QColor(0x55, 0x55, 0x55), Qt::white}}) {
        const QColor s = Contrasto::tintaSecondaria(c.testo, c.fondo);
        EXPECT_GE(Contrasto::rapporto(s, c.fondo), 4.5);
        // Dimmed: nearer the background than the text itself, when there is room.
        if (Contrasto::rapporto(c.testo, c.fondo) > 5)
            EXPECT_LT(Contrasto::rapporto(s, c.fondo), Contrasto::rapporto(c.testo, c.fondo));
    }
    // The WCAG ratio adds 0.05 to both luminances: (1 + 0.05) / (0 + 0.05) = 21, the largest
    // possible.
    EXPECT_NEAR(Contrasto::rapporto(Qt::black, Qt::white), 21.0, 1e-9);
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
    // One entry more than the general picker: "Come la scelta generale" comes first, so each
    // character stands one index further down than there.
    ASSERT_EQ(posta->count(), 10);
    EXPECT_EQ(posta->itemText(9), "🎲 Casuale");

    posta->setCurrentIndex(2);  // 🐱 Gattino
    // Only Posta was changed, yet both entries must be in the file: a write that carried just the
    // changed row would lose Slack's.
    EXPECT_EQ(letti().value("personaggiPerApp").toObject(),
              (QJsonObject{{"Posta", "gatto"}, {"Slack", "robot"}}));

    // The general choice is stored for the app, and the app keeps its row.
    slack->setCurrentIndex(0);
    EXPECT_EQ(letti().value("personaggiPerApp").toObject(),
              (QJsonObject{{"Posta", "gatto"}, {"Slack", "predefinito"}}));
    // Closing and showing again loads the rows from the settings, so the stored "predefinito" must
    // be read back as the general choice.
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
    // A stored value that matches no character leaves the picker blank, at index -1, instead of
    // passing for the first entry.
    EXPECT_EQ(vista().sceltePerApp()[0]->currentIndex(), -1);
}

TEST_F(FinestraTest, appNames_areShownAsPlainText) {
    // Markup, entities and ampersands, which a label with a buddy would take for a
    // keyboard shortcut (here Alt+A and Alt+Space).
    const QString app = QStringLiteral("<b>Posta</b> &amp; & co");
    Impostazioni::ricordaApp(app);
    FinestraImpostazioni& f = apri();
    f.mostra();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    ASSERT_EQ(vista().righeApp().size(), 1u);
    const RigaApp& riga = vista().righeApp()[0];
    EXPECT_EQ(riga.nome->textFormat(), Qt::PlainText);
    // What the label shows and a screen reader reads is the name as it came.
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(riga.nome);
    ASSERT_NE(a, nullptr);
    // Tags, the written-out entity and the lone ampersand must all come back character for
    // character.
    EXPECT_EQ(a->text(QAccessible::Name), app);
    // The buddy links label and picker, which is how the picker gets its label in the
    // accessibility tree. It also makes shortcuts possible, hence the key presses below.
    EXPECT_EQ(riga.nome->buddy(), riga.scelta);
    // And the name makes no shortcut: Alt+A leaves the focus where it was.
    vista().interruttoreLeggi()->setFocus();
    // In this name the ampersands are followed by an a and by a space. If either were taken for a
    // shortcut, its key would move the focus to the row's picker.
    QTest::keyClick(&f, Qt::Key_A, Qt::AltModifier);
    QTest::keyClick(&f, Qt::Key_Space, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), vista().interruttoreLeggi());
}

TEST_F(FinestraTest, changesMadeElsewhere_showWhileOpen) {
    apri().mostra();
    // Another process rewrites the settings file.
    ArchivioJson altro(fileImpostazioni());
    // Written through a second store object on the same file, so the window can learn of it only
    // from the file. The three writes are separate, and the wait below asks for all of them
    // together.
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

// How another program writes the settings file: a shell script run with the
// file, its folder and the new content as arguments.
struct CasoScrittore {
    const char* nome;
    bool fileGiaPresente;  // the file is there when the window opens
    // In the script $1 is the file, $2 its folder and $3 the new content.
    const char* script;
};
void PrintTo(const CasoScrittore& c, std::ostream* os) { *os << c.nome; }

class ScrittoreEsterno : public FinestraTest,
                         public ::testing::WithParamInterface<CasoScrittore> {};

// The window watches the file rather than polling it: a change made by another
// process shows at once, well within half a second.
TEST_P(ScrittoreEsterno, changeShowsWithinHalfASecond) {
    // The file starts with the switch off, so the later change is visible. In the other case
    // nothing is created, and the window opens with no settings file.
    if (GetParam().fileGiaPresente)
        ArchivioJson(fileImpostazioni()).impostaBooleano("leggiAVoce", false);
    apri().mostra();
    ASSERT_FALSE(vista().interruttoreLeggi()->isChecked());

    QProcess scrittore;
    // With sh -c the first argument after the script becomes $0, so "scrittore" only fills that
    // place and the file arrives as $1.
    scrittore.start("/bin/sh", {"-c", GetParam().script, "scrittore", fileImpostazioni(),
                                QFileInfo(fileImpostazioni()).path(),
                                R"({"leggiAVoce": true, "personaggio": "panda"})"});
    // Blocks until the writer has ended, without running the test's event loop. The 500 ms below
    // thus start after the change is complete.
    ASSERT_TRUE(scrittore.waitForFinished(10000));
    ASSERT_EQ(scrittore.exitCode(), 0) << scrittore.readAllStandardError().toStdString();

    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return vista().interruttoreLeggi()->isChecked() &&
                   vista().sceltaGenerale()->currentText() == "🐼 Panda";
        },
        500));
}

// Three cases a watcher can miss in different ways: a rename puts a new file in place of the
// watched one, writing in place keeps the same file, and in the last case there is no file to
// watch at first.
INSTANTIATE_TEST_SUITE_P(
    AltroProcesso, ScrittoreEsterno,
    ::testing::Values(CasoScrittore{"replacesTheFile", true,
                                    R"(printf '%s' "$3" > "$1.nuovo" && mv "$1.nuovo" "$1")"},
                      CasoScrittore{"rewritesTheFileInPlace", true, R"(printf '%s' "$3" > "$1")"},
                      CasoScrittore{"makesTheFolderAndTheFile", false,
                                    R"(mkdir -p "$2" && printf '%s' "$3" > "$1")"}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST_F(FinestraTest, followingTheSettings_writesNothing) {
    // Both values differ from what a fresh window shows, so the controls really have to move.
    // Moving them from code must not be taken for a choice by the user and written back.
    auto archivio = std::make_unique<ArchivioInMemoria>(
        QJsonObject{{"personaggio", "casuale"}, {"logDiagnostico", true}});
    // Kept before ownership passes to Impostazioni; it stays valid until TearDown replaces the
    // store.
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
    // The line breaks on both sides make it match the whole line, so extra arguments after the
    // program would fail.
    EXPECT_TRUE(test::leggiFile(voce).contains("\nExec=/usr/bin/ciarlino\n"));
    c->click();
    EXPECT_FALSE(c->isChecked());
    // Switching off removes the entry altogether; a file left there but marked as disabled would
    // not pass.
    EXPECT_FALSE(QFileInfo::exists(voce));
}

TEST_F(FinestraTest, loginSwitchThatFails_showsTheRealState) {
    apri(false).mostra();
    QCheckBox* c = vista().interruttoreAvvio();
    // From here on a change fails and leaves the login start in the given state, here off. The
    // click itself has already ticked the box, so the window must untick it.
    avvio_->falliscaCon(false);
    c->click();
    EXPECT_FALSE(c->isChecked());

    // A failure that still left the program starting at login shows it on.
    avvio_->falliscaCon(true);
    c->click();
    EXPECT_TRUE(c->isChecked());
    // This click asks for off; the change fails with the login start still on, so the tick has to
    // return.
    c->click();
    EXPECT_TRUE(c->isChecked());
    // One attempt for each click. Putting the box back to the real state must not count as a
    // further change, or the number would be higher.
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
    for (QPushButton* b : vista().pulsantiAnteprima())
        controlli.emplace_back(b, "Anteprima: " + b->text());
    ASSERT_EQ(vista().righeApp().size(), 1u);
    const RigaApp& riga = vista().righeApp()[0];
    for (QCheckBox* c : finestra->findChildren<QCheckBox*>())
        if (c != riga.silenziata) controlli.emplace_back(c, c->text());
    controlli.emplace_back(vista().sceltaGenerale(), "Personaggio");
    controlli.emplace_back(vista().sceltaDimensione(), "Dimensione");
    // The row's controls carry the app's name with their label.
    controlli.emplace_back(riga.scelta, "Posta");
    controlli.emplace_back(riga.dimentica, "Dimentica: Posta");
    controlli.emplace_back(riga.voce, "Voce: Posta");
    controlli.emplace_back(riga.silenziata, "Silenziata: Posta");
    // Eight previews, seven option switches, the two pickers outside the list and the four
    // controls of the Posta row make 21.
    EXPECT_EQ(controlli.size(), 8u + 7u + 6u);
    // The 15 previews and options plus the row's forget button and mute box: a button added to the
    // window without being listed here changes this count.
    EXPECT_EQ(finestra->findChildren<QAbstractButton*>().size(), 8 + 7 + 1 + 1);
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
    // Hidden but not destroyed: the fixture still owns the window, so f stays valid and can be
    // shown again.
    EXPECT_FALSE(f.isVisible());
    f.mostra();
    EXPECT_TRUE(f.isVisible());
}

TEST_F(FinestraTest, ctrlQ_quitsTheApplication) {
    FinestraImpostazioni& f = apri();
    f.mostra();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    bool premuto = false;
    // Queued so that the key is pressed once exec() is running; a quit requested before the loop
    // starts would have no effect.
    QTimer::singleShot(0, &f, [&] {
        premuto = true;
        QTest::keyClick(&f, Qt::Key_Q, Qt::ControlModifier);
    });
    // Should the shortcut do nothing, the loop ends with another code.
    QTimer scadenza;
    scadenza.setSingleShot(true);
    QObject::connect(&scadenza, &QTimer::timeout, [] { QCoreApplication::exit(7); });
    scadenza.start(10000);
    // A normal quit gives 0, while the time limit above gives 7.
    EXPECT_EQ(QCoreApplication::exec(), 0);
    // Makes sure the loop did not end for another reason before the shortcut was pressed.
    EXPECT_TRUE(premuto);
}

}  // namespace
}  // namespace ciarlino
