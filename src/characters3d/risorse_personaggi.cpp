/*
 * Builds the paths of a character's description and part files under a given folder, checking each
 * name first; a refused name gives an empty string.
 */
#include "characters3d/risorse_personaggi.h"

#include <QCoreApplication>
#include <QDir>

namespace ciarlino {

// cleanPath folds the ".." textually: binaries in /opt/x/bin give
// /opt/x/share/ciarlino/Personaggi. The QCoreApplication must already exist.
QString cartellaPersonaggiPredefinita() {
    return QDir::cleanPath(QCoreApplication::applicationDirPath() +
                           QStringLiteral("/../share/ciarlino/Personaggi"));
}

bool nomeDiRisorsaValido(const QString& nome) {
    return !nome.isEmpty() && nome != QLatin1String(".") && nome != QLatin1String("..") &&
           !nome.contains(QLatin1Char('/')) && !nome.contains(QChar(0));
}

QString percorsoDescrizione(const QString& cartella, const QString& nome) {
    if (!nomeDiRisorsaValido(nome)) return {};
    return cartella + QLatin1Char('/') + nome + QLatin1Char('/') + nome + QStringLiteral(".json");
}

QString percorsoParte(const QString& cartella, const QString& nome, const QString& file) {
    if (!nomeDiRisorsaValido(nome) || !nomeDiRisorsaValido(file)) return {};
    return cartella + QLatin1Char('/') + nome + QLatin1Char('/') + file + QStringLiteral(".obj");
}

}  // namespace ciarlino
