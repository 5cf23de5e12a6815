/*
 * Decides from bus traffic and server settings whether a notification would be put up as a banner,
 * and checks each part of that decision. eCritica reads the urgency from a raw message, and
 * StatoNonDisturbare::mostrerebbe weighs it against the running server and its quiet settings.
 * serverDaNome finds the server from its name, while modiImpostatiMako and makoInNonDisturbare
 * follow mako's modes through the calls that set them. The larger tests are tables of named cases,
 * where builders start from a plain message or state and change what the case is about.
 */
#include <gtest/gtest.h>

#include "intake/bus/non_disturbare.h"
#include "supporto/nome_caso.h"

namespace ciarlino {
namespace {

QVariant s(const char* t) { return QString::fromUtf8(t); }
// Serves for the urgency byte and for the replaced id alike: both are held as quint64, so their
// width on the wire no longer shows.
QVariant y(quint64 v) { return QVariant::fromValue<quint64>(v); }
QVariant voce(const char* chiave, QVariant valore) {
    return QVariantList{s(chiave), std::move(valore)};
}

// Only the hints vary. Sender, destination and serial keep their defaults, because the urgency
// does not depend on them.
MessaggioBus notify(QVariantList suggerimenti) {
    MessaggioBus m;
    m.tipo = MessaggioBus::Tipo::Chiamata;
    m.interfaccia = QStringLiteral("org.freedesktop.Notifications");
    m.membro = QStringLiteral("Notify");
    m.firma = QStringLiteral("susssasa{sv}i");
    m.argomenti = {s("app"),  y(0),           s(""),        s("Tizio"),
                   s("Ciao"), QVariantList{}, suggerimenti, QVariant::fromValue<qint64>(-1)};
    return m;
}

MessaggioBus aggiungiGtk(QVariantList suggerimenti) {
    MessaggioBus m;
    m.tipo = MessaggioBus::Tipo::Chiamata;
    m.interfaccia = QStringLiteral("org.gtk.Notifications");
    m.membro = QStringLiteral("AddNotification");
    m.firma = QStringLiteral("ssa{sv}");
    m.argomenti = {s("org.example.App"), s("1"), suggerimenti};
    return m;
}

struct CasoUrgenza {
    const char* nome;
    MessaggioBus messaggio;
    bool critica;
};

// gtest finds this through argument-dependent lookup, so it must stay in the namespace of its
// type. Without it a failing case would be printed as raw bytes.
void PrintTo(const CasoUrgenza& c, std::ostream* os) { *os << c.nome; }

class Urgenza : public ::testing::TestWithParam<CasoUrgenza> {};

TEST_P(Urgenza, suggerimenti_critica) {
    // The answer comes from the raw message and is stricter than the urgente field that decodifica
    // fills: a signed 2 is critical there and not here.
    EXPECT_EQ(eCritica(GetParam().messaggio), GetParam().critica);
}

// Notify is critical at an unsigned urgency of 2, wherever the hint stands in the list.
// AddNotification has a priority in words instead, and only "urgent" is critical: "high" is not
// enough.
INSTANTIATE_TEST_SUITE_P(
    Casi, Urgenza,
    ::testing::Values(
        CasoUrgenza{"critica", notify({voce("urgency", y(2))}), true},
        CasoUrgenza{"normale", notify({voce("urgency", y(1))}), false},
        CasoUrgenza{"bassa", notify({voce("urgency", y(0))}), false},
        CasoUrgenza{"senzaUrgenza", notify({}), false},
        // An urgency sent as a text or a signed integer is not the byte the servers read.
        CasoUrgenza{"urgenzaTesto", notify({voce("urgency", s("2"))}), false},
        CasoUrgenza{"urgenzaConSegno", notify({voce("urgency", QVariant::fromValue<qint64>(2))}),
                    false},
        CasoUrgenza{"fraAltriSuggerimenti",
                    notify({voce("desktop-entry", s("x")), voce("urgency", y(2))}), true},
        CasoUrgenza{"gtkUrgente", aggiungiGtk({voce("priority", s("urgent"))}), true},
        CasoUrgenza{"gtkAlta", aggiungiGtk({voce("priority", s("high"))}), false},
        CasoUrgenza{"gtkSenzaPriorita", aggiungiGtk({}), false}),
    ciarlino::test::NomeDelCaso{});

TEST(NonDisturbare, notifyMalformato_nonCritico) {
    // The critical hint stays in its place, but without the timeout the arguments no longer match
    // the signature, and a message that is malformed counts as not critical.
    MessaggioBus m = notify({voce("urgency", y(2))});
    m.argomenti.removeLast();
    EXPECT_FALSE(eCritica(m));
}

struct CasoStato {
    const char* nome;
    StatoNonDisturbare stato;
    bool normale;  // shown when not critical
    bool critica;  // shown when critical
};

void PrintTo(const CasoStato& c, std::ostream* os) { *os << c.nome; }

// Sets the server alone and leaves the quiet settings at their defaults. The builders below each
// change one field on top of it.
StatoNonDisturbare stato(ServerNotifiche server) {
    StatoNonDisturbare s;
    s.server = server;
    return s;
}

StatoNonDisturbare dunstInPausa() {
    auto s = stato(ServerNotifiche::Dunst);
    s.dunstInPausa = true;
    return s;
}
StatoNonDisturbare xfceNonDisturbare() {
    auto s = stato(ServerNotifiche::Xfce);
    s.xfceNonDisturbare = true;
    return s;
}
StatoNonDisturbare gnomeSenzaBanner() {
    auto s = stato(ServerNotifiche::Gnome);
    // The sense is reversed here: false is the quiet setting, while the flags of the other servers
    // are quiet when true.
    s.bannerGnome = false;
    return s;
}
StatoNonDisturbare makoNonDisturbare() {
    auto s = stato(ServerNotifiche::Mako);
    s.makoNonDisturbare = true;
    return s;
}
// Inhibition is not tied to one server, so the server is a parameter; the table uses it with an
// unknown one too.
StatoNonDisturbare inibito(ServerNotifiche server) {
    auto s = stato(server);
    s.inibito = true;
    return s;
}

class Stato : public ::testing::TestWithParam<CasoStato> {};

TEST_P(Stato, serverENonDisturbare_bannerMostrati) {
    // The same state is asked twice, first for an ordinary notification and then for a critical
    // one.
    EXPECT_EQ(GetParam().stato.mostrerebbe(false), GetParam().normale);
    EXPECT_EQ(GetParam().stato.mostrerebbe(true), GetParam().critica);
}

// With nothing known the answer is to show. Quiet servers fall into two groups: dunst and mako
// hide everything, while Xfce, GNOME and an inhibited server still let critical notifications
// through.
INSTANTIATE_TEST_SUITE_P(
    Casi, Stato,
    ::testing::Values(CasoStato{"nienteNoto", StatoNonDisturbare{}, true, true},
                      CasoStato{"dunstAttivo", stato(ServerNotifiche::Dunst), true, true},
                      // Paused dunst shows nothing, critical ones included.
                      CasoStato{"dunstInPausa", dunstInPausa(), false, false},
                      CasoStato{"xfceAttivo", stato(ServerNotifiche::Xfce), true, true},
                      CasoStato{"xfceNonDisturbare", xfceNonDisturbare(), false, true},
                      CasoStato{"gnomeBannerIgnoti", stato(ServerNotifiche::Gnome), true, true},
                      CasoStato{"gnomeSenzaBanner", gnomeSenzaBanner(), false, true},
                      CasoStato{"kdeInibito", inibito(ServerNotifiche::Kde), false, true},
                      CasoStato{"makoAttivo", stato(ServerNotifiche::Mako), true, true},
                      // Its do-not-disturb mode makes every banner invisible.
                      CasoStato{"makoNonDisturbare", makoNonDisturbare(), false, false},
                      CasoStato{"sconosciutoInibito", inibito(ServerNotifiche::Sconosciuto), false,
                                true}),
    ciarlino::test::NomeDelCaso{});

TEST(NonDisturbare, nomiDeiServer_riconosciuti) {
    EXPECT_EQ(serverDaNome("dunst"), ServerNotifiche::Dunst);
    EXPECT_EQ(serverDaNome("xfce4-notifyd"), ServerNotifiche::Xfce);
    EXPECT_EQ(serverDaNome("gnome-shell"), ServerNotifiche::Gnome);
    EXPECT_EQ(serverDaNome("Plasma"), ServerNotifiche::Kde);
    EXPECT_EQ(serverDaNome("mako"), ServerNotifiche::Mako);
    // Other names, the empty one included, give Sconosciuto rather than a guess at the nearest
    // server.
    EXPECT_EQ(serverDaNome("notification-daemon"), ServerNotifiche::Sconosciuto);
    EXPECT_EQ(serverDaNome(""), ServerNotifiche::Sconosciuto);
}

MessaggioBus chiamataMako(const char* membro, const char* firma, QVariantList argomenti) {
    MessaggioBus m;
    m.tipo = MessaggioBus::Tipo::Chiamata;
    m.interfaccia = QStringLiteral("fr.emersion.Mako");
    m.membro = QString::fromUtf8(membro);
    m.firma = QString::fromUtf8(firma);
    m.argomenti = std::move(argomenti);
    return m;
}

struct CasoModi {
    const char* nome;
    MessaggioBus messaggio;
    // An absent value and an empty list differ: absent means that the message sets no modes, empty
    // that it sets them to none.
    std::optional<QStringList> modi;
    bool nonDisturbare;
};

void PrintTo(const CasoModi& c, std::ostream* os) { *os << c.nome; }

class ModiMako : public ::testing::TestWithParam<CasoModi> {};

TEST_P(ModiMako, chiamataCheImpostaIModi_modiENonDisturbare) {
    const auto modi = modiImpostatiMako(GetParam().messaggio);
    EXPECT_EQ(modi, GetParam().modi);
    // An absent value is read as an empty list, which does not contain do-not-disturb.
    EXPECT_EQ(makoInNonDisturbare(modi.value_or(QStringList{})), GetParam().nonDisturbare);
}

// SetModes carries the whole list, SetMode a single mode that becomes a list of one. One item that
// is not a text voids the whole call instead of being skipped, and ListModes only asks, so it sets
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Casi, ModiMako,
    ::testing::Values(
        // makoctl mode -a do-not-disturb: all the modes, the new one among them.
        CasoModi{"setModesConNonDisturbare",
                 chiamataMako("SetModes", "as", {QVariantList{s("default"), s("do-not-disturb")}}),
                 QStringList{"default", "do-not-disturb"}, true},
        CasoModi{"setModesSenza", chiamataMako("SetModes", "as", {QVariantList{s("default")}}),
                 QStringList{"default"}, false},
        CasoModi{"setModesVuoto", chiamataMako("SetModes", "as", {QVariantList{}}), QStringList{},
                 false},
        CasoModi{"setMode", chiamataMako("SetMode", "s", {s("do-not-disturb")}),
                 QStringList{"do-not-disturb"}, true},
        CasoModi{"firmaSbagliata", chiamataMako("SetModes", "s", {s("do-not-disturb")}),
                 std::nullopt, false},
        CasoModi{"elementoNonTesto", chiamataMako("SetModes", "as", {QVariantList{y(1)}}),
                 std::nullopt, false},
        CasoModi{"altroMembro", chiamataMako("ListModes", "", {}), std::nullopt, false},
        CasoModi{"notify", notify({}), std::nullopt, false}),
    ciarlino::test::NomeDelCaso{});

// Only the two calls that post something count. A close, a reply and a default-made event bring no
// notification, so no banner is to be expected for them.
TEST(NonDisturbare, soloNotificheNuove_portanoNotifica) {
    EXPECT_TRUE(portaNotifica(EventoBus{ChiamataNotify{}}));
    EXPECT_TRUE(portaNotifica(EventoBus{ChiamataAggiungiGtk{}}));
    EXPECT_FALSE(portaNotifica(EventoBus{ChiamataChiudi{}}));
    EXPECT_FALSE(portaNotifica(EventoBus{RispostaBus{}}));
    EXPECT_FALSE(portaNotifica(EventoBus{}));
}

}  // namespace
}  // namespace ciarlino
