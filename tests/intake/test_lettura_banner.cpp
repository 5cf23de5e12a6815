// Reading one window: candidates, texts, title and body, the sending app, the
// description lines, and hiding the banner.
#include <gtest/gtest.h>

#include "intake/albero_in_memoria.h"
#include "intake/lettura_banner.h"

using namespace ciarlino;
namespace W = LetturaBanner;

namespace {

std::shared_ptr<NodoInMemoria> testo(const QString& valore) {
    auto n = NodoInMemoria::crea();
    n->conTesto(AX::Role, AX::StaticText).conTesto(AX::Value, valore);
    return n;
}

// A chain of plain groups: the window at depth 0, `profondita` levels below it the
// element `fondo`. Returns the window.
std::shared_ptr<NodoInMemoria> catena(int profondita, Elemento fondo) {
    // Built from the bottom up, each pass putting one more group over sotto. With profondita 3, d
    // runs 2, 1, 0, so fondo ends under three groups at depth 3. With 0 no group is added and
    // fondo itself comes back, so it must then be a NodoInMemoria for the unchecked cast below.
    Elemento sotto = std::move(fondo);
    for (int d = profondita - 1; d >= 0; --d) {
        auto gruppo = NodoInMemoria::crea();
        gruppo->conTesto(AX::Role, QStringLiteral("AXGroup")).conFiglio(sotto);
        sotto = gruppo;
    }
    return std::static_pointer_cast<NodoInMemoria>(sotto);
}

std::shared_ptr<NodoInMemoria> conIdentificatore(const QString& id) {
    auto n = NodoInMemoria::crea();
    n->conTesto(AX::Identifier, id);
    return n;
}

QStringList testiDi(const Elemento& finestra) {
    QStringList t;
    W::raccogli(finestra, t, 0);
    return t;
}

}  // namespace

// The same tree is judged twice with only the subrole changed. The marker three levels down rules
// the window out until the subrole names a notification; then the subrole decides.
TEST(Candidata, subroleWithNotificationIsReadEvenWithWidgetMarker) {
    auto finestra = catena(3, conIdentificatore(QStringLiteral("widget-local-meteo")));
    EXPECT_FALSE(W::candidata(finestra));
    finestra->conTesto(AX::Subrole, QStringLiteral("AXNotificationCenterBanner"));
    EXPECT_TRUE(W::eBanner(finestra));
    EXPECT_TRUE(W::candidata(finestra));
}

// The marker is matched as a substring, hyphen included: org.esempio.widget-xyz is ruled out,
// while widgetlocal stays a candidate. At depth 13 the marker is out of reach, so the window
// passes as if it had none.
TEST(Candidata, widgetMarkerSeenDownToDepth12Only) {
    struct Caso {
        int profondita;
        QString id;
        bool candidata;
    } casi[] = {
        {12, QStringLiteral("widget-local"), false},
        {12, QStringLiteral("org.esempio.widget-xyz"), false},  // the shorter marker counts too
        {13, QStringLiteral("widget-local"), true},
        {5, QStringLiteral("widgetlocal"), true},
        {0, QStringLiteral("widget-"), false},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(W::candidata(catena(c.profondita, conIdentificatore(c.id))), c.candidata)
            << c.profondita << " " << c.id.toStdString();
    EXPECT_TRUE(W::candidata(NodoInMemoria::crea()));  // no subrole, nothing below
}

TEST(Candidata, markerInAnyFieldOfALineCounts) {
    auto n = NodoInMemoria::crea();
    n->conAzioni({QStringLiteral("AXPress"), QStringLiteral("open widget-local")});
    EXPECT_TRUE(W::contieneWidget(n));
    auto v = NodoInMemoria::crea();
    // In the next test raccogli ignores a value set through conAltro; the marker search reads it
    // all the same.
    v->conAltro(AX::Value, QStringLiteral("widget-3"));
    EXPECT_TRUE(W::contieneWidget(v));
}

TEST(Raccogli, depthLimitEmptyTextsAndOtherRoles) {
    // The limit is inclusive: a text twelve levels below the window is read, one at thirteen is
    // silently dropped.
    EXPECT_EQ(testiDi(catena(12, testo(QStringLiteral("dodici")))), QStringList{"dodici"});
    EXPECT_TRUE(testiDi(catena(13, testo(QStringLiteral("tredici")))).isEmpty());

    auto finestra = NodoInMemoria::crea();
    auto bottone = NodoInMemoria::crea();
    bottone->conTesto(AX::Role, QStringLiteral("AXButton"))
        .conTesto(AX::Value, QStringLiteral("OK"));
    auto nonTesto = NodoInMemoria::crea();
    nonTesto->conTesto(AX::Role, AX::StaticText).conAltro(AX::Value, QStringLiteral("42"));
    auto statico = testo(QStringLiteral("sopra"));
    statico->conFiglio(testo(QStringLiteral("sotto")));  // texts below a static text count too
    // Of the four children only statico gives texts: the first is empty, the button has another
    // role and nonTesto's value does not count as text. The parent's text comes before its
    // child's.
    finestra->conFiglio(testo(QString())).conFiglio(bottone).conFiglio(nonTesto).conFiglio(statico);
    EXPECT_EQ(testiDi(finestra), (QStringList{"sopra", "sotto"}));
}

TEST(SenzaDuplicati, keepsFirstOccurrencesAndEquivalentForms) {
    EXPECT_EQ(W::senzaDuplicati({"A", "B", "A", "C", "B"}), (QStringList{"A", "B", "C"}));
    // One word in two Unicode forms: a single code point for the last letter, or e plus a
    // combining accent. QString's == compares code units and finds them different, so the
    // duplicate check needs canonical equivalence. The form that came first must survive
    // unchanged, not as a normalised copy.
    const QString composta = QStringLiteral("Caff\u00e9");
    const QString scomposta = QStringLiteral("Caffe\u0301");
    EXPECT_EQ(W::senzaDuplicati({scomposta, composta}), QStringList{scomposta});
    EXPECT_TRUE(W::senzaDuplicati({}).isEmpty());
}

TEST(Interpreta, titleAndBody) {
    // A lone text becomes the body and the title falls back to Notifica. With more texts the first
    // is the title and the rest are joined by newlines.
    EXPECT_EQ(W::interpreta({"Ciao"}), (NotificaLetta{"Notifica", "Ciao", std::nullopt}));
    EXPECT_EQ(W::interpreta({"Mittente", "Ciao", "Come stai?"}),
              (NotificaLetta{"Mittente", "Ciao\nCome stai?", std::nullopt}));
}

// The name is the part before the first comma and space. If that part is longer than 40 characters
// or equal to one of testi, the next description is tried: after the 41 x's, Posta wins. An empty
// part gives no name, and neither does Messaggi,Ciao, which lacks the space.
TEST(NomeApp, leadingPartOfADescription) {
    const QStringList testi{"Mittente", "Ciao"};
    const QString lunga41(41, u'x');
    const QString lunga40(40, u'x');
    // 40 user-perceived characters, many more code units.
    QString emoji40;
    // Each round adds two surrogate pairs and a joiner, five code units seen as one character. The
    // result has 200 code units, so a limit measured with size() would reject it.
    for (int i = 0; i < 40; ++i) emoji40 += QStringLiteral("\U0001F9D1\u200D\U0001F680");
    struct Caso {
        QStringList descrizioni;
        std::optional<QString> app;
    } casi[] = {
        {{"Messaggi, Mittente, Ciao"}, "Messaggi"},
        {{"Mittente, Ciao"}, std::nullopt},
        {{lunga41 + ", Mittente", "Posta, Mittente"}, "Posta"},
        {{lunga40 + ", x"}, lunga40},
        {{emoji40 + ", x"}, emoji40},
        {{"Messaggi Mittente Ciao"}, std::nullopt},
        {{", Mittente", "Messaggi,Ciao"}, std::nullopt},
        {{"Mittente, x", "Note, , x"}, "Note"},
        {{}, std::nullopt},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(W::nomeApp(c.descrizioni, testi), c.app) << c.descrizioni.join("|").toStdString();
}

TEST(Descrizioni, distinctTitlesAndDescriptionsInPreOrderToDepth5) {
    auto radice = NodoInMemoria::crea();
    radice->conTesto(AX::Title, QStringLiteral("X"));
    auto a = NodoInMemoria::crea();
    a->conTesto(AX::Title, QStringLiteral("X")).conTesto(AX::Description, QStringLiteral("D"));
    auto b = NodoInMemoria::crea();
    b->conTesto(AX::Description, QStringLiteral("X")).conTesto(AX::Title, QString());
    radice->conFiglio(a).conFiglio(b);
    // Titles and descriptions share one set of seen values: X occurs on the root, as a's title and
    // as b's description, yet is listed once. The empty title of b leaves no entry.
    EXPECT_EQ(W::descrizioni(radice), (QStringList{"X", "D"}));

    auto profondo = NodoInMemoria::crea();
    profondo->conTesto(AX::Description, QStringLiteral("profondo"));
    EXPECT_EQ(W::descrizioni(catena(5, profondo)), QStringList{"profondo"});
    EXPECT_TRUE(W::descrizioni(catena(6, profondo)).isEmpty());
}

TEST(Descrivi, linesAndIndentation) {
    auto finestra = NodoInMemoria::crea();
    auto gruppo = NodoInMemoria::crea();
    gruppo->conTesto(AX::Role, QStringLiteral("AXGroup"))
        .conAzioni({QStringLiteral("AXPress"), QStringLiteral("Close")});
    gruppo->conFiglio(testo(QStringLiteral("Ciao")));
    finestra->conTesto(AX::Role, QStringLiteral("AXWindow"))
        .conAltro(AX::Title, QStringLiteral("7"));
    finestra->conFiglio(gruppo);
    QStringList righe;
    // One line is appended per element, parents before children, indented two spaces per level. An
    // unset attribute keeps its name with nothing after the equals sign, and a value set through
    // conAltro is still printed, as in title=7.
    W::descrivi(finestra, 0, righe);
    ASSERT_EQ(righe.size(), 3);
    EXPECT_EQ(righe[0], "role=AXWindow subrole= title=7 desc= value= id= azioni=[]");
    EXPECT_EQ(righe[1], "  role=AXGroup subrole= title= desc= value= id= azioni=[AXPress ; Close]");
    EXPECT_EQ(righe[2], "    role=AXStaticText subrole= title= desc= value=Ciao id= azioni=[]");

    QStringList una;
    W::descrivi(testo(QStringLiteral("Ciao")), 1, una);
    EXPECT_EQ(una,
              QStringList{"  role=AXStaticText subrole= title= desc= value=Ciao id= azioni=[]"});
}

TEST(SpostaFuoriSchermo, onlyWhenPositionIsSettable) {
    // The empty optional is a third state besides yes and no, and it must be treated as no.
    for (std::optional<bool> impostabile :
         {std::optional<bool>(true), std::optional<bool>(false), std::optional<bool>()}) {
        auto f = NodoInMemoria::crea();
        f->conPosizioneImpostabile(impostabile);
        EXPECT_EQ(W::spostaFuoriSchermo(f), impostabile.value_or(false));
        if (impostabile.value_or(false)) {
            EXPECT_EQ(f->posizione(), QPointF(-10000, -10000));
        }
    }
}

// An action counts when its name contains a close word, as in Fermer la notification or AXDismiss.
// Lower-casing serves the comparison alone: the recorded attempt must keep the action's own
// spelling, such as CLOSE.
TEST(Chiudi, closeWordsInEveryLanguageAfterLowerCasing) {
    struct Caso {
        QString azione;
        bool chiude;
    } casi[] = {
        {"Close", true},
        {"Chiudi", true},
        {"Schlie\u00dfen", true},
        {"Fermer la notification", true},
        {"Cerrar", true},
        {"AXDismiss", true},
        {"Mostra dettagli", false},
        {"AXPress", false},
        {"CLOSE", true},
    };
    for (const Caso& c : casi) {
        auto n = NodoInMemoria::crea();
        n->conAzioni({c.azione});
        EXPECT_EQ(W::chiudi(n, 0), c.chiude) << c.azione.toStdString();
        if (c.chiude) {
            EXPECT_EQ(n->azioniTentate(), QStringList{c.azione});
        }
    }
}

TEST(Chiudi, searchesDescendantsToDepth8AndSkipsFailingActions) {
    auto vicino = NodoInMemoria::crea();
    vicino->conAzioni({QStringLiteral("Close")});
    EXPECT_TRUE(W::chiudi(catena(3, vicino), 0));
    EXPECT_EQ(vicino->azioniTentate(), QStringList{"Close"});

    auto profondo = NodoInMemoria::crea();
    profondo->conAzioni({QStringLiteral("Close")});
    EXPECT_TRUE(W::chiudi(catena(8, profondo), 0));
    auto troppo = NodoInMemoria::crea();
    troppo->conAzioni({QStringLiteral("Close")});
    // One group more than in the chain above puts the action out of reach, and the empty list
    // shows that it was not even tried.
    EXPECT_FALSE(W::chiudi(catena(9, troppo), 0));
    EXPECT_TRUE(troppo->azioniTentate().isEmpty());

    // Two matching actions, the first fails: the second is performed.
    auto due = NodoInMemoria::crea();
    due->conAzioni({QStringLiteral("Chiudi tutto"), QStringLiteral("Close")})
        .conAzioneCheFallisce(QStringLiteral("Chiudi tutto"));
    EXPECT_TRUE(W::chiudi(due, 0));
    EXPECT_EQ(due->azioniTentate(), (QStringList{"Chiudi tutto", "Close"}));

    // The element's own actions come before its children's.
    auto figlio = NodoInMemoria::crea();
    figlio->conAzioni({QStringLiteral("Close")});
    auto padre = NodoInMemoria::crea();
    padre->conAzioni({QStringLiteral("Dismiss")}).conFiglio(figlio);
    // The search ends at the first action that works: Dismiss succeeds on the parent, so the
    // child's Close is left alone.
    EXPECT_TRUE(W::chiudi(padre, 0));
    EXPECT_TRUE(figlio->azioniTentate().isEmpty());

    // Nothing matches, nothing readable: false.
    auto nulla = NodoInMemoria::crea();
    nulla->conFiglio(NodoInMemoria::crea());
    EXPECT_FALSE(W::chiudi(nulla, 0));
}

TEST(FinestreNonWidget, blocksOfWindowsWithoutTheLocalWidgetMarker) {
    AlberoInMemoria albero;
    auto banner = NodoInMemoria::crea();
    banner->conTesto(AX::Subrole, QStringLiteral("AXNotificationCenterBanner"));
    // This window holds just the shorter marker, which is enough for candidata to reject it but
    // not for finestreNonWidget to leave it out.
    auto soloCorto = conIdentificatore(QStringLiteral("widget-meteo"));
    albero.finestre = QList<Elemento>{
        banner, catena(2, conIdentificatore(QStringLiteral("widget-local"))), soloCorto};
    const QStringList blocchi = W::finestreNonWidget(albero);
    ASSERT_EQ(blocchi.size(), 2);
    EXPECT_EQ(blocchi[0],
              "(eBanner=true)\nrole= subrole=AXNotificationCenterBanner title= desc= value= id= "
              "azioni=[]");
    EXPECT_EQ(blocchi[1],
              "(eBanner=false)\nrole= subrole= title= desc= value= id=widget-meteo azioni=[]");

    // The window list is still set, but without a process it must not be reported.
    albero.processo = false;
    EXPECT_TRUE(W::finestreNonWidget(albero).isEmpty());
}
