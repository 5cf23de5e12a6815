// Recorded sessions of real notification traffic (busctl monitor --json=short on
// the headless desktop, scripts/desktop/registra-sessione.sh) replayed through
// the decoding and the live-notification bookkeeping, at their recorded times.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "intake/bus/notifiche_vive.h"
#include "supporto/nome_caso.h"
#include "supporto/supporto.h"

namespace ciarlino {
namespace {

// The length of the first complete type of a signature.
qsizetype lunghezzaTipo(QStringView firma) {
    if (firma.isEmpty()) return 0;
    const QChar c = firma[0];
    if (c == u'a') return 1 + lunghezzaTipo(firma.mid(1));
    if (c == u'(' || c == u'{') {
        const QChar chiusa = c == u'(' ? u')' : u'}';
        qsizetype k = 1;
        while (k < firma.size() && firma[k] != chiusa)
            k += std::max<qsizetype>(1, lunghezzaTipo(firma.mid(k)));
        return k + 1;
    }
    return 1;
}

QVariant converti(const QJsonValue& v, QStringView tipo) {
    switch (tipo[0].unicode()) {
        case 's':
        case 'o':
        case 'g':
            return v.toString();
        case 'b':
            return v.toBool();
        case 'y':
        case 'q':
        case 'u':
        case 't':
            return QVariant::fromValue<quint64>(static_cast<quint64>(v.toDouble()));
        case 'n':
        case 'i':
        case 'x':
            return QVariant::fromValue<qint64>(static_cast<qint64>(v.toDouble()));
        case 'd':
            return v.toDouble();
        case 'v': {
            const QJsonObject o = v.toObject();
            return converti(o.value("data"), o.value("type").toString());
        }
        case 'a': {
            const QStringView elemento = tipo.mid(1, lunghezzaTipo(tipo.mid(1)));
            QVariantList l;
            if (elemento[0] == u'{') {
                const QStringView interno = elemento.mid(1, elemento.size() - 2);
                const qsizetype k = lunghezzaTipo(interno);
                const QJsonObject o = v.toObject();
                for (auto it = o.begin(); it != o.end(); ++it) {
                    // One element holding the pair: append(QVariantList) would splice it in.
                    l.append(QVariant(QVariantList{converti(QJsonValue(it.key()), interno.left(k)),
                                                   converti(it.value(), interno.mid(k))}));
                }
            } else {
                for (const QJsonValue& e : v.toArray()) l.append(converti(e, elemento));
            }
            return l;
        }
        case '(': {
            QVariantList l;
            QStringView resto = tipo.mid(1, tipo.size() - 2);
            for (const QJsonValue& e : v.toArray()) {
                const qsizetype k = lunghezzaTipo(resto);
                l.append(converti(e, resto.left(k)));
                resto = resto.mid(k);
            }
            return l;
        }
        default:
            return {};
    }
}

struct Registrato {
    MessaggioBus messaggio;
    double tempo = 0;
};

QList<Registrato> carica(const QString& nome) {
    QList<Registrato> l;
    QFile f(QStringLiteral(CIARLINO_DATI_TEST) + "/bus/" + nome);
    if (!f.open(QIODevice::ReadOnly)) return l;
    for (const QByteArray& riga : f.readAll().split('\n')) {
        const QJsonObject o = QJsonDocument::fromJson(riga).object();
        if (o.isEmpty()) continue;
        MessaggioBus m;
        const QString tipo = o.value("type").toString();
        m.tipo = tipo == "method_call"     ? MessaggioBus::Tipo::Chiamata
                 : tipo == "method_return" ? MessaggioBus::Tipo::Risposta
                 : tipo == "error"         ? MessaggioBus::Tipo::Errore
                 : tipo == "signal"        ? MessaggioBus::Tipo::Segnale
                                           : MessaggioBus::Tipo::Altro;
        m.mittente = o.value("sender").toString();
        m.destinazione = o.value("destination").toString();
        m.interfaccia = o.value("interface").toString();
        m.membro = o.value("member").toString();
        m.serial = static_cast<quint64>(o.value("cookie").toDouble());
        m.serialRisposta = static_cast<quint64>(o.value("reply_cookie").toDouble());
        m.senzaRisposta = m.tipo == MessaggioBus::Tipo::Chiamata && (o.value("flags").toInt() & 1);
        const QJsonObject carico = o.value("payload").toObject();
        m.firma = carico.value("type").toString();
        QStringView resto = m.firma;
        for (const QJsonValue& v : carico.value("data").toArray()) {
            const qsizetype k = lunghezzaTipo(resto);
            m.argomenti.append(converti(v, resto.left(k)));
            resto = resto.mid(k);
        }
        l.append({m, o.value("timestamp-realtime").toDouble() / 1e6});
    }
    return l;
}

// Replays a recording as the monitor would see it, and lists every change of the
// live windows, one line each: "title|body|app" entries, newest first, joined by " / ".
QStringList riproduci(const QList<Registrato>& sessione) {
    double ora = 0;
    NotificheVive vive([&ora] { return ora; },
                       [](const QString& voce) -> std::optional<QString> {
                           if (voce == "org.example.Posta") return QStringLiteral("Posta");
                           return std::nullopt;
                       });
    QStringList stati;
    for (const Registrato& r : sessione) {
        ora = r.tempo;
        const MessaggioBus& m = r.messaggio;
        const bool risposta =
            m.tipo == MessaggioBus::Tipo::Risposta || m.tipo == MessaggioBus::Tipo::Errore;
        if (risposta && !vive.attendeRisposta(m.destinazione, m.serialRisposta)) continue;
        vive.applica(decodifica(m));
        QStringList finestre;
        for (const NotificaViva& n : vive.vive())
            finestre << n.titolo + "|" + n.corpo + "|" + n.app.value_or("-");
        const QString stato = "[" + finestre.join(" / ") + "]";
        if (stati.isEmpty() || stati.last() != stato) stati.append(stato);
    }
    return stati;
}

class Registrazioni : public ::testing::TestWithParam<const char*> {};

TEST_P(Registrazioni, sessioneReale_finestreComeIlDesktop) {
    const auto sessione = carica(QStringLiteral("sessione-%1.jsonl").arg(GetParam()));
    ASSERT_GT(sessione.size(), 50);
    const QStringList attesi{
        "[]",
        "[Tizio|Ciao & 1 < 2|Messaggi]",
        "[Tizio|Ciao|- / Tizio|Ciao & 1 < 2|Messaggi]",
        // replaced: the same window with new texts
        "[Tizio|Come stai?|Messaggi / Tizio|Ciao & 1 < 2|Messaggi]",
        // closed with CloseNotification
        "[Tizio|Ciao & 1 < 2|Messaggi]",
        "[Scade presto|fra un secondo|Breve / Tizio|Ciao & 1 < 2|Messaggi]",
        // the call with the wrong signature changes nothing
        "[Posta|Nuovo messaggio|Posta / Scade presto|fra un secondo|Breve / Tizio|Ciao & 1 < "
        "2|Messaggi]",
        "[Scade presto|fra un secondo|Breve / Tizio|Ciao & 1 < 2|Messaggi]",
        "[Resta|fino alla fine|Messaggi / Scade presto|fra un secondo|Breve / Tizio|Ciao & 1 < "
        "2|Messaggi]",
        // its timeout ran out
        "[Resta|fino alla fine|Messaggi / Tizio|Ciao & 1 < 2|Messaggi]",
        // the daemon left the bus
        "[]",
    };
    EXPECT_EQ(riproduci(sessione).join('\n').toStdString(), attesi.join('\n').toStdString());
}

INSTANTIATE_TEST_SUITE_P(Demoni, Registrazioni, ::testing::Values("dunst", "xfce4-notifyd"),
                         ciarlino::test::NomeDelCaso{});

TEST(RegistrazioneTroncata, senzaRisposte_finestreDalleChiamate) {
    // The recording without its method returns: calls never answered, as a daemon
    // drowned in a flood leaves them.
    auto sessione = carica("sessione-dunst.jsonl");
    QList<Registrato> soloChiamate;
    for (const Registrato& r : sessione) {
        if (r.messaggio.tipo != MessaggioBus::Tipo::Risposta) soloChiamate.append(r);
    }
    // Every Notify shows from its call. Without ids nothing can be matched by id: the
    // replacement is a window of its own and the closed one stays until its bound; the
    // GTK notification waits for the answer that says a daemon took it.
    const QStringList attesi{
        "[]",
        "[Tizio|Ciao & 1 < 2|Messaggi]",
        "[Tizio|Ciao|- / Tizio|Ciao & 1 < 2|Messaggi]",
        "[Tizio|Come stai?|Messaggi / Tizio|Ciao|- / Tizio|Ciao & 1 < 2|Messaggi]",
        "[Scade presto|fra un secondo|Breve / Tizio|Come stai?|Messaggi / Tizio|Ciao|- / "
        "Tizio|Ciao & 1 < 2|Messaggi]",
        "[Resta|fino alla fine|Messaggi / Scade presto|fra un secondo|Breve / Tizio|Come "
        "stai?|Messaggi / Tizio|Ciao|- / Tizio|Ciao & 1 < 2|Messaggi]",
        // its timeout ran out
        "[Resta|fino alla fine|Messaggi / Tizio|Come stai?|Messaggi / Tizio|Ciao|- / Tizio|Ciao "
        "& 1 < 2|Messaggi]",
        // the daemon left the bus
        "[]",
    };
    EXPECT_EQ(riproduci(soloChiamate).join('\n').toStdString(), attesi.join('\n').toStdString());
}

}  // namespace
}  // namespace ciarlino
