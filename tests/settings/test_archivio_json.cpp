#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include "settings/archivio_impostazioni.h"
#include "supporto/supporto.h"

namespace ciarlino {
namespace {

using test::casaDiTest;
using test::leggiFile;
using test::scriviFile;

QJsonObject oggetto(const QByteArray& json) { return QJsonDocument::fromJson(json).object(); }

quint64 inodeDi(const QString& percorso) {
    struct stat st {};
    if (::stat(QFile::encodeName(percorso).constData(), &st) != 0) return 0;
    return st.st_ino;
}

QByteArray byteDi(const QString& percorso) {
    QFile f(percorso);
    if (!f.open(QIODevice::ReadOnly)) return "<assente>";
    return f.readAll();
}

class ArchivioJsonTest : public ::testing::Test {
protected:
    void SetUp() override { test::svuotaCasaDiTest(); }

    static QString cartella() { return casaDiTest() + "/.config/Ciarlino"; }
    static QString file() { return cartella() + "/impostazioni.json"; }
    static QStringList voci() {
        return QDir(cartella())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    static void registra(ArchivioImpostazioni& a) {
        a.registraPredefiniti(oggetto(R"({"personaggio": "dino", "grafica3D": true})"));
    }
};

TEST_F(ArchivioJsonTest, defaultPath_followsXdgConfigHome) {
    const QByteArray prima = qgetenv("XDG_CONFIG_HOME");
    const QString casa = QDir::homePath() + "/.config/Ciarlino/impostazioni.json";
    const std::pair<std::optional<QByteArray>, QString> casi[] = {
        {QByteArray("/altrove/conf"), "/altrove/conf/Ciarlino/impostazioni.json"},
        {std::nullopt, casa},
        {QByteArray(""), casa},
        {QByteArray("relativo/conf"), casa},
    };
    for (const auto& [valore, atteso] : casi) {
        if (valore)
            qputenv("XDG_CONFIG_HOME", *valore);
        else
            qunsetenv("XDG_CONFIG_HOME");
        EXPECT_EQ(ArchivioJson::percorsoPredefinito(), atteso);
    }
    qputenv("XDG_CONFIG_HOME", prima);
    EXPECT_EQ(ArchivioJson().percorso(), file());
}

TEST_F(ArchivioJsonTest, onlyWrittenValues_areStoredAndReadBackByALaterRun) {
    {
        ArchivioJson a(file());
        registra(a);
        EXPECT_EQ(a.testo("personaggio"), QString("dino"));
        EXPECT_TRUE(a.booleano("grafica3D"));
        EXPECT_FALSE(QFileInfo::exists(cartella()));  // reading creates nothing

        a.impostaBooleano("leggiAVoce", true);
        a.impostaListaDiTesti("appViste", {"Mail"});
        EXPECT_TRUE(a.booleano("leggiAVoce"));
    }
    EXPECT_EQ(oggetto(byteDi(file())), oggetto(R"({"leggiAVoce": true, "appViste": ["Mail"]})"));
    ArchivioJson dopo(file());
    EXPECT_TRUE(dopo.booleano("leggiAVoce"));
    EXPECT_EQ(dopo.listaDiTesti("appViste"), QStringList{"Mail"});
    EXPECT_EQ(dopo.testo("personaggio"), std::nullopt);  // the default was not stored
}

TEST_F(ArchivioJsonTest, write_replacesTheFileAtomicallyAndKeepsTheOtherKeys) {
    ArchivioJson a(file());
    a.impostaTesto("personaggio", "gatto");
    const quint64 prima = inodeDi(file());
    a.impostaBooleano("grafica3D", false);
    EXPECT_NE(inodeDi(file()), prima);  // a new file moved into place, not rewritten in place
    EXPECT_EQ(voci(), QStringList{"impostazioni.json"});
    EXPECT_EQ(oggetto(byteDi(file())), oggetto(R"({"personaggio": "gatto", "grafica3D": false})"));
}

TEST_F(ArchivioJsonTest, unreadableFile_readsEmptyAndIsKeptAsideBeforeTheNextWrite) {
    const std::pair<QByteArray, bool> casi[] = {
        // content, whether it holds anything that must be kept
        {"{\"personaggio\": \"gatto\",", true},
        {"[\"personaggio\", \"gatto\"]", true},
        {"\"gatto\"", true},
        {"42", true},
        {"null", true},
        {"\xff\xfe{}", true},
        {"", false},
    };
    for (const auto& [contenuto, daTenere] : casi) {
        SCOPED_TRACE(contenuto.toStdString());
        test::svuotaCasaDiTest();
        ASSERT_TRUE(scriviFile(file(), contenuto));
        ArchivioJson a(file());
        registra(a);
        EXPECT_EQ(a.testo("personaggio"), QString("dino"));
        EXPECT_EQ(a.listaDiTesti("personaggio"), std::nullopt);
        EXPECT_EQ(byteDi(file()), contenuto);  // reading alone changes nothing
        EXPECT_EQ(voci(), QStringList{"impostazioni.json"});

        a.impostaTesto("personaggio", "cane");
        EXPECT_EQ(oggetto(byteDi(file())), oggetto(R"({"personaggio": "cane"})"));
        EXPECT_EQ(a.testo("personaggio"), QString("cane"));
        if (daTenere) {
            EXPECT_EQ(voci(), (QStringList{"impostazioni.json", "impostazioni.json.corrotto"}));
            EXPECT_EQ(byteDi(file() + ".corrotto"), contenuto);
        } else {
            EXPECT_EQ(voci(), QStringList{"impostazioni.json"});
        }
    }
}

// The developer messages of the settings, collected while it lives.
class MessaggiSviluppo final {
public:
    MessaggiSviluppo() {
        raccolti().clear();
        precedente_ = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext& contesto, const QString& testo) {
                if (contesto.category && QLatin1String(contesto.category) == "ciarlino.settings")
                    raccolti() << testo;
            });
    }
    ~MessaggiSviluppo() { qInstallMessageHandler(precedente_); }
    Q_DISABLE_COPY_MOVE(MessaggiSviluppo)
    static QStringList& raccolti() {
        static QStringList r;
        return r;
    }

private:
    QtMessageHandler precedente_;
};

TEST_F(ArchivioJsonTest, corruptFile_toldOnceAndWhenSetAside) {
    ASSERT_TRUE(scriviFile(file(), "{ non json"));
    MessaggiSviluppo messaggi;
    ArchivioJson a(file());
    EXPECT_FALSE(a.booleano("grafica3D"));
    EXPECT_FALSE(a.booleano("leggiAVoce"));
    ASSERT_EQ(messaggi.raccolti().size(), 1);
    EXPECT_TRUE(messaggi.raccolti()[0].contains("is not a JSON object"));
    a.impostaBooleano("grafica3D", false);
    ASSERT_EQ(messaggi.raccolti().size(), 2);
    EXPECT_TRUE(messaggi.raccolti()[1].contains("set aside as"));
    EXPECT_TRUE(messaggi.raccolti()[1].contains(".corrotto"));
}

TEST_F(ArchivioJsonTest, keptAsideName_neverReplacesAnEarlierCopy) {
    ASSERT_TRUE(scriviFile(file() + ".corrotto", "primo"));
    ASSERT_TRUE(scriviFile(file() + ".corrotto.1", "secondo"));
    ASSERT_TRUE(scriviFile(file(), "terzo"));
    ArchivioJson a(file());
    a.impostaBooleano("grafica3D", false);
    a.impostaBooleano("leggiAVoce", true);  // the file is sound again: nothing more is moved
    EXPECT_EQ(byteDi(file() + ".corrotto"), "primo");
    EXPECT_EQ(byteDi(file() + ".corrotto.1"), "secondo");
    EXPECT_EQ(byteDi(file() + ".corrotto.2"), "terzo");
    EXPECT_EQ(voci().size(), 4);
    EXPECT_EQ(oggetto(byteDi(file())), oggetto(R"({"grafica3D": false, "leggiAVoce": true})"));
}

TEST_F(ArchivioJsonTest, changeByAnotherProcess_isSeenAtTheNextRead) {
    ArchivioJson a(file());
    registra(a);
    ASSERT_TRUE(scriviFile(file(), R"({"personaggio": "gatto"})"));
    EXPECT_EQ(a.testo("personaggio"), QString("gatto"));
    // Rewritten in place at once: same size, same inode, possibly the same file time.
    ASSERT_TRUE(scriviFile(file(), R"({"personaggio": "panda"})"));
    EXPECT_EQ(a.testo("personaggio"), QString("panda"));
    ASSERT_TRUE(QFile::remove(file()));
    EXPECT_EQ(a.testo("personaggio"), QString("dino"));
    ASSERT_TRUE(scriviFile(file(), R"({"personaggio": "cane", "altro": 1})"));
    EXPECT_EQ(a.testo("personaggio"), QString("cane"));

    // A later write of ours keeps what the other process stored.
    ASSERT_TRUE(scriviFile(file(), R"({"personaggio": "robot"})"));
    a.impostaBooleano("grafica3D", false);
    EXPECT_EQ(oggetto(byteDi(file())), oggetto(R"({"personaggio": "robot", "grafica3D": false})"));
    ASSERT_TRUE(scriviFile(file(), R"({"personaggio": "cane", "grafica3D": true})"));
    EXPECT_TRUE(a.booleano("grafica3D"));
    ASSERT_TRUE(scriviFile(file(), "{rotto"));
    EXPECT_EQ(a.testo("personaggio"), QString("dino"));
}

}  // namespace
}  // namespace ciarlino
