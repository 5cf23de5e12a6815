/*
 * Turns hand-built bus messages into typed events through decodifica, and checks the text helpers
 * testoSemplice and limitaTesto. The builders below fill a MessaggioBus with a signature string
 * and with arguments held as QVariants, where arrays and structs are nested QVariantLists. Many
 * tests start from a well-formed Notify, spoil one thing and look at which alternative of the
 * resulting variant comes back. A message of the wrong shape gives std::monostate, while a bad
 * hint in a good message costs only that hint.
 */
#include <gtest/gtest.h>

#include "intake/bus/decodifica.h"

namespace ciarlino {
namespace {

QVariant s(const char* t) { return QString::fromUtf8(t); }
// The stored type is part of the test data: quint64 here and qint64 below let decodifica tell
// unsigned wire values from signed ones.
QVariant u(quint64 v) { return QVariant::fromValue<quint64>(v); }
QVariant i(qint64 v) { return QVariant::fromValue<qint64>(v); }
// One entry of an a{sv} dictionary, as a two-item list of key and value.
QVariant voce(const char* chiave, QVariant valore) {
    return QVariantList{s(chiave), std::move(valore)};
}

// The default signature is that of a real Notify. Callers pass another one to make signature and
// arguments disagree. Sender, destination and serial are fixed values that the tests expect to
// find again in the event.
MessaggioBus notify(QVariantList argomenti, QString firma = QStringLiteral("susssasa{sv}i")) {
    MessaggioBus m;
    m.tipo = MessaggioBus::Tipo::Chiamata;
    m.mittente = QStringLiteral(":1.5");
    m.destinazione = QStringLiteral(":1.3");
    m.interfaccia = QStringLiteral("org.freedesktop.Notifications");
    m.membro = QStringLiteral("Notify");
    m.serial = 9;
    m.firma = std::move(firma);
    m.argomenti = std::move(argomenti);
    return m;
}

QVariantList argomentiNotify(const char* app, quint64 sostituisce, const char* titolo,
                             const char* corpo, QVariantList suggerimenti = {},
                             qint64 scadenza = -1) {
    // Wire order: app, replaced id, icon, title, body, actions, hints, timeout. The positions
    // matter, because tests overwrite single slots by index: 1 is the replaced id, 2 the icon, 3
    // the title.
    return {s(app),   u(sostituisce), s(""),        s(titolo),
            s(corpo), QVariantList{}, suggerimenti, i(scadenza)};
}

// As notify-send -a Messaggi -h string:desktop-entry:org.example.Messaggi Tizio Ciao sends it.
TEST(Decodifica, notifyBenFormato_tuttiICampi) {
    const auto e =
        decodifica(notify(argomentiNotify("Messaggi", 7, "Tizio", "Ciao",
                                          {voce("urgency", QVariant::fromValue<quint64>(1)),
                                           voce("desktop-entry", s("org.example.Messaggi"))},
                                          5000)));
    // get_if gives null when the variant holds another alternative, so the ASSERT must come before
    // any use of c. The pointer leads into e, which has to outlive it.
    const auto* c = std::get_if<ChiamataNotify>(&e);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->mittente, ":1.5");
    EXPECT_EQ(c->destinazione, ":1.3");
    EXPECT_EQ(c->serial, 9u);
    EXPECT_EQ(c->nomeApp, "Messaggi");
    EXPECT_EQ(c->sostituisce, 7u);
    EXPECT_EQ(c->titolo, "Tizio");
    EXPECT_EQ(c->corpo, "Ciao");
    EXPECT_EQ(c->voceDesktop, "org.example.Messaggi");
    EXPECT_EQ(c->scadenzaMs, 5000);
}

// image-data as (iiibiiay): the bytes come as a list of unsigned values.
QVariant datiImmagine(qint64 l, qint64 h, qint64 riga, int byte, QVariant valoreByte = u(7)) {
    // The number of bytes is passed apart from the width, height and row length, so a case can set
    // it freely. A consistent picture of 2 by 1 pixels with 4 channels has rows of 2 * 4 = 8
    // bytes, and 8 bytes in all.
    QVariantList pixel;
    for (int k = 0; k < byte; ++k) pixel << valoreByte;
    // Field order: width, height, bytes per row, alpha, bits per sample, channels, pixels.
    return QVariantList{i(l), i(h), i(riga), true, i(8), i(4), pixel};
}

TEST(Decodifica, icona_pixelPercorsoIconaDellAppEVoceDesktop) {
    // Every source of an icon is given at once. The event keeps them side by side, so the choice
    // between them is left to whoever reads it.
    auto a = argomentiNotify("Posta", 0, "Tizio", "Ciao",
                             {voce("image-data", datiImmagine(2, 1, 8, 8)),
                              voce("image-path", s("/usr/share/pixmaps/posta.png")),
                              voce("desktop-entry", s("org.example.Posta"))});
    // Slot 2 is the icon argument of Notify, which the builder leaves empty.
    a[2] = s("mail-unread");
    const auto e = decodifica(notify(a));
    const auto* c = std::get_if<ChiamataNotify>(&e);
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->icona, nullptr);
    EXPECT_EQ(c->icona->larghezza, 2);
    EXPECT_EQ(c->icona->altezza, 1);
    EXPECT_EQ(c->icona->byteRiga, 8);
    EXPECT_TRUE(c->icona->alfa);
    EXPECT_EQ(c->icona->bitPerCampione, 8);
    EXPECT_EQ(c->icona->canali, 4);
    // Eight bytes of value 7, the default byte of datiImmagine.
    EXPECT_EQ(c->icona->pixel, QByteArray(8, 7));
    EXPECT_EQ(c->icona->immagine, "/usr/share/pixmaps/posta.png");
    EXPECT_EQ(c->icona->iconaApp, "mail-unread");
    EXPECT_EQ(c->icona->voceDesktop, "org.example.Posta");

    // None of them: no icon at all.
    const auto senza = decodifica(notify(argomentiNotify("Posta", 0, "Tizio", "Ciao")));
    // std::get throws if the message was not decoded, so this also proves that a Notify without an
    // icon is valid. Its icon argument is an empty text, which counts as none.
    EXPECT_EQ(std::get<ChiamataNotify>(senza).icona, nullptr);
}

TEST(Decodifica, iconaMalformataOTroppoGrande_soloIlResto) {
    // Each row breaks the image in one way. A value of 256 would wrap to 0 if it were narrowed to
    // a byte unchecked, and a side of 2^40 does not fit in 32 bits. The signed 1 has a harmless
    // value but the wrong type. The last two are a struct of three fields instead of seven, and no
    // struct at all.
    const struct {
        const char* nome;
        QVariant dati;
    } casi[] = {
        {"troppi byte", datiImmagine(1024, 1024, 4096, int(IconaNotifica::byteMassimi) + 1)},
        {"byte oltre 255", datiImmagine(1, 1, 4, 4, u(256))},
        {"byte con segno", datiImmagine(1, 1, 4, 4, i(1))},
        {"lato negativo", datiImmagine(-1, 1, 4, 4)},
        {"lato enorme", datiImmagine(qint64(1) << 40, 1, 4, 4)},
        {"struttura corta", QVariantList{i(1), i(1), i(4)}},
        {"non struttura", s("pixel")},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        // The image path goes along with the broken pixels, so the icon must still exist and hold
        // the path: bad image data may not take the other sources down with it.
        const auto e = decodifica(
            notify(argomentiNotify("Posta", 0, "Tizio", "Ciao",
                                   {voce("image-data", caso.dati), voce("image-path", s("x"))})));
        const auto* c = std::get_if<ChiamataNotify>(&e);
        ASSERT_NE(c, nullptr);
        ASSERT_NE(c->icona, nullptr);
        EXPECT_TRUE(c->icona->pixel.isEmpty());
        EXPECT_EQ(c->icona->immagine, "x");
    }
}

TEST(Decodifica, corpoConMarkup_testoSemplice_titoloComeScritto) {
    const auto e = decodifica(
        notify(argomentiNotify("App", 0, "<b>1 &amp; 2</b>", "<b>Ciao</b> &amp; <i>addio</i>")));
    const auto* c = std::get_if<ChiamataNotify>(&e);
    ASSERT_NE(c, nullptr);
    // The summary is plain text by the notification protocol; only the body holds markup.
    EXPECT_EQ(c->titolo, "<b>1 &amp; 2</b>");
    EXPECT_EQ(c->corpo, "Ciao & addio");
}

TEST(Decodifica, messaggiMalformati_nessunEvento) {
    struct Caso {
        const char* nome;
        MessaggioBus m;
    };
    // Each message here has to be refused whole, not turned into an event with some fields left at
    // their defaults.
    std::vector<Caso> casi;
    // Arguments and signature both lack the timeout and so agree with each other; the refusal must
    // come from comparing with the signature that Notify has.
    casi.push_back({"firma senza timeout",
                    notify(argomentiNotify("A", 0, "T", "C").mid(0, 7), "susssasa{sv}")});
    // The signature promises eight arguments and five are there, so a matching signature is not
    // enough to read the slots by index.
    casi.push_back(
        {"firma giusta, argomenti mancanti", notify(argomentiNotify("A", 0, "T", "C").mid(0, 5))});
    {
        // A QVariant converts on request, "7" to 7 and 3 to "3". This case and the next are
        // refused only if the stored type is checked before the value is read.
        auto a = argomentiNotify("A", 0, "T", "C");
        a[1] = s("7");  // replaces_id as a text
        casi.push_back({"tipo sbagliato", notify(a)});
    }
    {
        auto a = argomentiNotify("A", 0, "T", "C");
        a[3] = u(3);
        casi.push_back({"titolo non testo", notify(a)});
    }
    casi.push_back({"firma diversa", notify(argomentiNotify("A", 0, "T", "C"), "susssasa{ss}i")});
    {
        auto m = notify(argomentiNotify("A", 0, "T", "C"));
        m.interfaccia = "org.example.Notifications";
        casi.push_back({"altra interfaccia", m});
    }
    {
        // Interface, member, signature and arguments are all those of a good Notify; the message
        // type alone makes the difference.
        auto m = notify(argomentiNotify("A", 0, "T", "C"));
        m.tipo = MessaggioBus::Tipo::Segnale;
        casi.push_back({"segnale con nome di metodo", m});
    }
    {
        MessaggioBus m;
        m.tipo = MessaggioBus::Tipo::Chiamata;
        m.interfaccia = "org.freedesktop.Notifications";
        m.membro = "CloseNotification";
        m.firma = "s";
        m.argomenti = {s("1")};
        casi.push_back({"CloseNotification con testo", m});
    }
    {
        MessaggioBus m;
        m.tipo = MessaggioBus::Tipo::Segnale;
        m.mittente = ":1.9";  // not the bus: anyone may forge the signal
        m.interfaccia = "org.freedesktop.DBus";
        m.membro = "NameOwnerChanged";
        m.firma = "sss";
        // Name, old owner, new owner. Taken as true, this would say that :1.9 now holds the
        // notification name.
        m.argomenti = {s("org.freedesktop.Notifications"), s(""), s(":1.9")};
        casi.push_back({"NameOwnerChanged contraffatto", m});
    }
    {
        MessaggioBus m;
        m.tipo = MessaggioBus::Tipo::Chiamata;
        m.interfaccia = "org.gtk.Notifications";
        m.membro = "AddNotification";
        m.firma = "sa{sv}";
        // AddNotification needs the application, the notification's own id and the dictionary; the
        // id is left out of both signature and arguments.
        m.argomenti = {s("app"), QVariantList{}};
        casi.push_back({"AddNotification senza id", m});
    }
    {
        MessaggioBus m;
        m.tipo = MessaggioBus::Tipo::Segnale;
        m.interfaccia = "org.freedesktop.Notifications";
        m.membro = "NotificationClosed";
        m.firma = "u";
        // A good NotificationClosed carries two numbers, the id and the reason.
        m.argomenti = {u(1)};
        casi.push_back({"NotificationClosed senza motivo", m});
    }
    for (const Caso& c : casi) {
        // EXPECT rather than ASSERT, so one failing case does not hide those after it; the name
        // tells which one it was.
        EXPECT_TRUE(std::holds_alternative<std::monostate>(decodifica(c.m))) << c.nome;
    }
}

TEST(Decodifica, suggerimentiMalformati_ignorati) {
    // Three bad hints: a text where an entry belongs, an entry without a value, and a desktop
    // entry given as a number. The call is still decoded, with an empty desktop entry.
    const auto e = decodifica(notify(argomentiNotify(
        "A", 0, "T", "C",
        {s("non una voce"), QVariantList{s("solo chiave")}, voce("desktop-entry", u(4))})));
    const auto* c = std::get_if<ChiamataNotify>(&e);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->voceDesktop.isEmpty());
}

// Critical is urgency 2, a byte in the notification protocol; some senders give it as another integer.
TEST(Decodifica, urgenza_criticaSoloA2) {
    struct Caso {
        const char* nome;
        QVariantList suggerimenti;
        bool urgente;
    };
    // The value is compared whole. 258 is 0x102, whose low byte is 2, so narrowing it to a byte
    // first would make it critical. Signed and unsigned integers both count, a text does not.
    const Caso casi[] = {
        {"byteCritico", {voce("urgency", u(2))}, true},
        {"interoCritico", {voce("urgency", i(2))}, true},
        {"normale", {voce("urgency", u(1))}, false},
        {"bassa", {voce("urgency", u(0))}, false},
        {"fuoriScala", {voce("urgency", u(258))}, false},
        {"testo", {voce("urgency", s("2"))}, false},
        {"assente", {}, false},
    };
    for (const Caso& c : casi) {
        const auto e = decodifica(notify(argomentiNotify("A", 0, "T", "C", c.suggerimenti)));
        const auto* n = std::get_if<ChiamataNotify>(&e);
        ASSERT_NE(n, nullptr) << c.nome;
        EXPECT_EQ(n->urgente, c.urgente) << c.nome;
    }
}

TEST(Decodifica, risposte_idSoloSeUnIntero) {
    struct Caso {
        QString firma;
        QVariantList argomenti;
        bool conId;
    };
    // A reply is decoded whatever its body, since the call it answers has ended in any case. It
    // has an id only when the body is exactly one u: "uu" starts with a good number and still
    // gives none.
    const std::vector<Caso> casi{{"u", {u(42)}, true},
                                 {"", {}, false},
                                 {"s", {s("42")}, false},
                                 {"uu", {u(42), u(1)}, false}};
    for (const Caso& c : casi) {
        MessaggioBus m;
        m.tipo = MessaggioBus::Tipo::Risposta;
        m.mittente = ":1.3";
        m.destinazione = ":1.5";
        m.serialRisposta = 9;
        m.firma = c.firma;
        m.argomenti = c.argomenti;
        const auto e = decodifica(m);
        const auto* r = std::get_if<RispostaBus>(&e);
        ASSERT_NE(r, nullptr) << c.firma.toStdString();
        EXPECT_EQ(r->conId, c.conId) << c.firma.toStdString();
        EXPECT_EQ(r->serialRisposta, 9u);
        EXPECT_EQ(r->destinazione, ":1.5");
        // Without conId the value of id means nothing, so it is not looked at.
        if (c.conId) {
            EXPECT_EQ(r->id, 42u);
        }
    }
}

TEST(Decodifica, gtkEChiusure_decodificati) {
    MessaggioBus add;
    add.tipo = MessaggioBus::Tipo::Chiamata;
    add.mittente = ":1.7";
    add.destinazione = "org.gtk.Notifications";
    add.interfaccia = "org.gtk.Notifications";
    add.membro = "AddNotification";
    add.serial = 4;
    add.firma = "ssa{sv}";
    // Title and body travel inside the dictionary here, not as arguments of their own as in
    // Notify.
    add.argomenti = {s("org.example.Posta"), s("n1"),
                     QVariantList{voce("title", s("Tizio")), voce("body", s("<b>x</b> & y"))}};
    const auto e = decodifica(add);
    const auto* a = std::get_if<ChiamataAggiungiGtk>(&e);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->idApp, "org.example.Posta");
    EXPECT_EQ(a->id, "n1");
    EXPECT_EQ(a->titolo, "Tizio");
    EXPECT_EQ(a->corpo, "<b>x</b> & y");  // GNotification bodies are plain text

    MessaggioBus chiusa;
    chiusa.tipo = MessaggioBus::Tipo::Segnale;
    chiusa.mittente = ":1.3";
    chiusa.interfaccia = "org.freedesktop.Notifications";
    chiusa.membro = "NotificationClosed";
    chiusa.firma = "uu";
    chiusa.argomenti = {u(5), u(3)};
    const auto ec = decodifica(chiusa);
    const auto* c = std::get_if<NotificaChiusa>(&ec);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->id, 5u);
    EXPECT_EQ(c->motivo, 3u);
}

// Tags are dropped one by one, with no need to pair up: "<b>a<i>b</b>c" gives "abc". A br becomes
// a line break. Whatever is not a known, closed tag stays as typed, such as "<3" or the "<y>" in
// "x<y>z".
TEST(TestoSemplice, markupETestoSemplice) {
    struct Caso {
        const char* dentro;
        const char* fuori;
    };
    // Character references work in decimal and in hexadecimal with either x: 65, 0x42 and 0x43
    // give "ABC". Zero, a lone surrogate, a value above 0x10FFFF and a reference without digits
    // stay as written, as do unknown names and an &amp without its semicolon. In "<b<i>x" the
    // second "<" starts a new tag, so "<b" is text and only "<i>" goes.
    const Caso casi[] = {
        {"<b>Ciao</b>", "Ciao"},
        {"a < b & c", "a < b & c"},
        {"1 &lt; 2 &amp;&amp; 3 &gt; 0", "1 < 2 && 3 > 0"},
        {"&quot;sì&quot; &apos;no&apos;", "\"sì\" 'no'"},
        {"&#65;&#x42;&#X43;", "ABC"},
        {"&#0; &#xD800; &#x110000; &#-1; &#x; &#;", "&#0; &#xD800; &#x110000; &#-1; &#x; &#;"},
        {"&bogus; &amp", "&bogus; &amp"},
        {"<a href=\"https://example.org/?a=1&amp;b=2\">link</a>", "link"},
        {"riga<br/>due<br>tre", "riga\ndue\ntre"},
        {"<img src=\"file:///x.png\" alt=\"foto\"/>testo", "testo"},
        {"<3 ti voglio bene", "<3 ti voglio bene"},
        {"<b non chiuso", "<b non chiuso"},
        {"x<y>z", "x<y>z"},
        {"<b>a<i>b</b>c", "abc"},
        {"<span foreground=\"red\">rosso</span>", "rosso"},
        {"<B>Maiuscolo</B>", "Maiuscolo"},
        {"<b<i>x", "<bx"},
        {"", ""},
    };
    for (const Caso& c : casi) {
        EXPECT_EQ(testoSemplice(QString::fromUtf8(c.dentro)), QString::fromUtf8(c.fuori))
            << c.dentro;
    }
}

TEST(TestoSemplice, unMegabyteDiTagAperti_limitato) {
    // A body of 1 MB made of what makes naive scanners quadratic: tags never closed.
    QString grande;
    // 1048576 / 3 is 349525 in whole numbers, so the text has 349525 * 3 = 1048575 characters.
    for (int k = 0; k < 1024 * 1024 / 3; ++k) grande += QStringLiteral("<b ");
    const auto e = decodifica(notify(argomentiNotify("App", 0, "T", grande.toUtf8().constData())));
    const auto* c = std::get_if<ChiamataNotify>(&e);
    ASSERT_NE(c, nullptr);
    // No tag is ever closed, so all of it is plain text and the cut falls exactly at the limit.
    EXPECT_EQ(c->corpo.size(), lunghezzaMassimaTesto);
    EXPECT_TRUE(c->corpo.startsWith(QStringLiteral("<b <b ")));
}

TEST(LimitaTesto, mai_metaCoppiaSurrogata) {
    // Each emoji takes two UTF-16 units, so the text is three units over the limit. A cut at the
    // limit would keep the first half of a pair; the result gives up that unit too and ends one
    // short.
    QString t(lunghezzaMassimaTesto - 1, u'a');
    t += QString::fromUtf8("😀😀");  // the cut falls inside the first emoji
    const QString l = limitaTesto(t);
    EXPECT_EQ(l.size(), lunghezzaMassimaTesto - 1);
    EXPECT_FALSE(l.back().isHighSurrogate());
    EXPECT_EQ(limitaTesto(QStringLiteral("corto")), "corto");
}

}  // namespace
}  // namespace ciarlino
