#include "app/testi_menu.h"

#include "settings/personaggio.h"

namespace ciarlino::TestiMenu {

QString titoloStato(bool permesso) {
    return permesso ? QStringLiteral("Lettura notifiche: attiva ✓")
                    : QStringLiteral("Lettura notifiche: NON ATTIVA");
}

QString titoloRegistrazione(int secondi) {
    return QStringLiteral("Registrazione in corso… (%1 s)").arg(secondi);
}

QString registrazioneSalvata(const QString& percorso, bool scritta) {
    return (scritta ? QStringLiteral("Registrazione salvata: ")
                    : QStringLiteral("Registrazione non salvata: ")) +
           percorso;
}

QString simboloPer(const QString& scelta) {
    const auto p = personaggioDaRawValue(scelta);
    return p ? emoji(*p) : simboloCasuale;
}

QString opzionale(const std::optional<QString>& errore) {
    return errore ? QStringLiteral("Optional(") + *errore + QLatin1Char(')')
                  : QStringLiteral("nil");
}

QString corpoNotificaProva(const QTime& ora) {
    return QStringLiteral("Ci vediamo alle 18? (prova delle ") +
           ora.toString(QStringLiteral("HH:mm:ss")) + QLatin1Char(')');
}

}  // namespace ciarlino::TestiMenu
