/*
 * Checks the 3D character files on disk without drawing anything. For a given character, one test
 * parses the OBJ parts with leggiObj, passes their objects to difettoDelGuscio, and compares the
 * files found with the parts named in the character's JSON. A second test reads the same JSON for
 * pivots, groups and roles. The helpers report trouble as a text or an empty value, and the tests
 * turn that into a failure. A last test adds up the part sizes over the whole root folder.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "characters3d/tavolozza.h"
#include "supporto/nome_caso.h"

namespace {

const QString radice = QStringLiteral(CIARLINO_PERSONAGGI);

struct Vertice {
    double x, y, z;
};

// One object of an OBJ file: its material and its triangles (indices into the file's vertices).
struct Oggetto {
    QString nome;
    // Stays empty when no usemtl follows the object's o line; with several, the last one holds for
    // the whole object.
    QString materiale;
    std::vector<std::array<int, 3>> triangoli;
};

// Triangles index the vertex list shared by the file's objects, so an Oggetto means nothing
// without its FileObj. A non-empty errore means the rest may be incomplete.
struct FileObj {
    QString mtllib;
    std::vector<Vertice> vertici;
    std::vector<Oggetto> oggetti;
    QString errore;
};

// Reads line by line and accepts just the statements handled below; a four-cornered face, or a
// face before the first o line, sets errore. Reading goes on after a bad line, so errore holds the
// last problem met.
FileObj leggiObj(const QString& percorso) {
    FileObj r;
    QFile f(percorso);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        r.errore = "cannot open " + percorso;
        return r;
    }
    while (!f.atEnd()) {
        const QString riga = QString::fromUtf8(f.readLine()).trimmed();
        const QStringList w = riga.split(' ', Qt::SkipEmptyParts);
        if (w.isEmpty() || w[0].startsWith('#')) continue;
        if (w[0] == "mtllib" && w.size() == 2) {
            r.mtllib = w[1];
        } else if (w[0] == "o" && w.size() == 2) {
            r.oggetti.push_back({w[1], {}, {}});
        } else if (w[0] == "v" && w.size() == 4) {
            r.vertici.push_back({w[1].toDouble(), w[2].toDouble(), w[3].toDouble()});
        } else if (w[0] == "usemtl" && w.size() == 2 && !r.oggetti.empty()) {
            r.oggetti.back().materiale = w[1];
        } else if (w[0] == "f" && w.size() == 4 && !r.oggetti.empty()) {
            std::array<int, 3> t{};
            // OBJ counts vertices from 1, and slashes part the vertex from further indices: 7//3
            // gives 7, stored as 6. Text that is not a number gives 0, stored as -1 and caught by
            // the range check below.
            for (int i = 0; i < 3; ++i) t[std::size_t(i)] = w[i + 1].split('/')[0].toInt() - 1;
            for (int i : t) {
                if (i < 0 || i >= int(r.vertici.size())) r.errore = "index out of range: " + riga;
            }
            r.oggetti.back().triangoli.push_back(t);
        } else if (w[0] != "vn") {
            r.errore = "unexpected line: " + riga;
        }
    }
    return r;
}

// Empty when every edge of the object is used once in each direction (a closed surface, wound
// one way throughout) and the enclosed volume is positive (wound outward).
QString difettoDelGuscio(const FileObj& file, const Oggetto& o) {
    if (o.triangoli.empty()) return "no triangles";
    // Vertices are taken by position: a loader that splits them by normal joins them again.
    std::map<std::tuple<double, double, double>, int> perPosizione;
    // Numbers positions in order of first sight: emplace leaves an existing entry alone and hands
    // it back, so a corner met again at exactly the same coordinates keeps its number.
    auto punto = [&](int i) {
        const Vertice& v = file.vertici[std::size_t(i)];
        return perPosizione.emplace(std::make_tuple(v.x, v.y, v.z), int(perPosizione.size()))
            .first->second;
    };
    std::map<std::pair<int, int>, int> spigoli;
    double volume = 0;
    for (const auto& t : o.triangoli) {
        for (int i = 0; i < 3; ++i) {
            // Triangle 0,1,2 counts the directed edges 0-1, 1-2 and 2-0; a neighbour wound the
            // same way runs along a shared edge backwards.
            ++spigoli[{punto(t[std::size_t(i)]), punto(t[std::size_t((i + 1) % 3)])}];
        }
        const Vertice &a = file.vertici[std::size_t(t[0])], &b = file.vertici[std::size_t(t[1])],
                      &c = file.vertici[std::size_t(t[2])];
        // Adds six times the signed volume of the tetrahedron between the origin and this
        // triangle. Corners (1,0,0), (0,1,0), (0,0,1) add 1, and swapping two of them adds -1.
        // Just the sign of the sum is used, so it is not divided by 6.
        volume += a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) +
                  a.z * (b.x * c.y - b.y * c.x);
    }
    for (const auto& [s, n] : spigoli) {
        if (n != 1)
            return QString("edge %1-%2 used %3 times one way").arg(s.first).arg(s.second).arg(n);
        const auto inverso = spigoli.find({s.second, s.first});
        if (inverso == spigoli.end() || inverso->second != 1) {
            return QString("edge %1-%2 has no twin").arg(s.first).arg(s.second);
        }
    }
    // Judged after the edges, because the sum does not depend on where the origin lies once the
    // surface is closed.
    if (volume <= 0) return "wound inward";
    return {};
}

// A material name that is a palette key itself, so it can never ask for another colour.
bool chiaveDellaTavolozza(const QString& nome) {
    for (const ciarlino::VoceTavolozza& v : ciarlino::vociTavolozza()) {
        if (nome == QLatin1String(v.chiave)) return true;
    }
    return false;
}

// A file that cannot be opened and text that is not a JSON object both come back as an empty
// object, which the tests check before going on.
QJsonObject descrizione(const QString& nome) {
    QFile f(radice + "/" + nome + "/" + nome + ".json");
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

bool terna(const QJsonValue& v) {
    const QJsonArray a = v.toArray();
    return v.isArray() && a.size() == 3 && a[0].isDouble() && a[1].isDouble() && a[2].isDouble();
}

class FilePersonaggio : public testing::TestWithParam<const char*> {};

TEST_P(FilePersonaggio, everyShell_closedAndOutwardInPaletteColours) {
    const QString nome = GetParam();
    const QJsonObject d = descrizione(nome);
    ASSERT_FALSE(d.isEmpty()) << "no description for " << qPrintable(nome);
    QSet<QString> elencati;
    for (const QJsonValue& p : d["parti"].toArray()) elencati.insert(p["file"].toString());

    QSet<QString> trovati;
    for (const QFileInfo& info : QDir(radice + "/" + nome).entryInfoList({"*.obj"}, QDir::Files)) {
        trovati.insert(info.completeBaseName());
        const FileObj file = leggiObj(info.filePath());
        // Must stop the test here: difettoDelGuscio uses the indices without checking them.
        ASSERT_TRUE(file.errore.isEmpty()) << qPrintable(info.fileName() + ": " + file.errore);
        EXPECT_EQ(file.mtllib, nome + ".mtl") << qPrintable(info.fileName());
        EXPECT_FALSE(file.oggetti.empty()) << qPrintable(info.fileName());
        for (const Oggetto& o : file.oggetti) {
            EXPECT_TRUE(chiaveDellaTavolozza(o.materiale))
                << qPrintable(info.fileName() + " " + o.nome + ": material " + o.materiale);
            const QString difetto = difettoDelGuscio(file, o);
            EXPECT_TRUE(difetto.isEmpty())
                << qPrintable(info.fileName() + " " + o.nome + ": " + difetto);
        }
    }
    // Compared as sets, so a file missing from the description fails just as a described part
    // without a file does.
    EXPECT_EQ(trovati, elencati) << "part files and described parts differ";
    EXPECT_TRUE(QFile::exists(radice + "/" + nome + "/" + nome + ".mtl"));
}

TEST_P(FilePersonaggio, description_givesTheRigAHeadThatLooksBlinksAndTalks) {
    const QString nome = GetParam();
    const QJsonObject d = descrizione(nome);
    ASSERT_FALSE(d.isEmpty());
    EXPECT_EQ(d["nome"].toString(), nome);
    EXPECT_TRUE(terna(d["testaPerno"]));
    ASSERT_TRUE(terna(d["min"]) && terna(d["max"]));
    EXPECT_EQ(d["min"].toArray()[1].toDouble(), 0.0) << "the figure stands on y = 0";
    // The checks inside the loop pass when a description has no eye or mouth at all; these two
    // flags make sure the head has at least one of each.
    bool occhi = false, parla = false;
    for (const QJsonValue& v : d["parti"].toArray()) {
        const QJsonObject p = v.toObject();
        const QString ruolo = p["ruolo"].toString();
        EXPECT_TRUE(p["fase"].isDouble() && p["gruppo"].isString() && p["file"].isString());
        if (p.contains("perno")) {
            EXPECT_TRUE(terna(p["perno"])) << qPrintable(p["file"].toString());
        }
        const bool testa = p["gruppo"].toString() == "testa";
        if (ruolo == "occhio") {
            EXPECT_TRUE(testa && p.contains("perno"))
                << "an eye blinks about its centre, with the head";
            occhi = occhi || testa;
        }
        if (ruolo == "bocca" || ruolo == "mascella") {
            EXPECT_TRUE(testa && p.contains("perno"))
                << "a mouth opens about its edge, with the head";
            parla = parla || testa;
        }
        if (ruolo == "gamba" || ruolo == "braccio" || ruolo == "orecchio" || ruolo == "coda") {
            EXPECT_TRUE(p.contains("perno"))
                << qPrintable(p["file"].toString() + " swings about its root");
        }
    }
    EXPECT_TRUE(occhi);
    EXPECT_TRUE(parla);
}

// The names are folder names under radice. A new character gets the two checks above once it is
// listed here, while the size test below finds folders by itself.
INSTANTIATE_TEST_SUITE_P(Catalogo, FilePersonaggio,
                         testing::Values("dino", "gatto", "cane", "astronauta", "robot", "pinguino",
                                         "fantasmino", "panda"),
                         ciarlino::test::NomeDelCaso{});

TEST(FilePersonaggi, allParts_togetherUnderThreeMegabytes) {
    qint64 totale = 0;
    for (const QFileInfo& c : QDir(radice).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        for (const QFileInfo& f : QDir(c.filePath()).entryInfoList({"*.obj"}, QDir::Files)) {
            totale += f.size();
        }
    }
    // An empty root would otherwise meet the upper limit with a total of 0.
    EXPECT_GT(totale, 0);
    EXPECT_LT(totale, 3 * 1024 * 1024);
}

}  // namespace
