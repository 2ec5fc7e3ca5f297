#include "app/core/Config.h"
#include "app/core/K.h"
#include "split/ui/FJHome.h"
#include "support/MessageCatcher.h"

#include <QtTest>

#include <QApplication>
#include <QDataStream>
#include <QFontDatabase>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QTemporaryDir>

// Start-up values, the stored login data, and the application's font and translations.
class KStartupTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void testsKeepToTheirOwnFolders();
    void loginDataBytes();
    void loginDataRoundTripCreatesFolder();
    void loginDataMissingOrGarbage();
    void filewriteReplacesAndReportsCompletion();
    void filewriteFailureKeepsCompletion();
    void launchDesignFileReadsStoredIdentity();
    void loginIdsReadOneWay();
    void urlHostFromArguments_data();
    void urlHostFromArguments();
    void setUrlHost_data();
    void setUrlHost();
    void refusedHostKeepsCredentialsOutOfTheLog();
    void scaleDpi_data();
    void scaleDpi();
    void jsonHelpers();
    void embeddedFontBecomesApplicationFont();
    void chineseTranslationsInstalled();

private:
    QTemporaryDir *m_dir = nullptr;
    QString m_savedRoot;
};

void KStartupTest::init()
{
    m_dir = new QTemporaryDir;
    m_savedRoot = Config::k_datarootpath;
    Config::k_datarootpath = m_dir->path() + "/data/pindleyun_tools/";
}

void KStartupTest::cleanup()
{
    Config::k_datarootpath = m_savedRoot;
    delete m_dir;
    m_dir = nullptr;
}

void KStartupTest::testsKeepToTheirOwnFolders()
{
    // Every test program, also one started by hand, has a home of its own.
    const QString home = QDir::homePath();
    QVERIFY2(home.startsWith(QDir::tempPath() + "/studio-test-"), qPrintable(home));
    QVERIFY(QStandardPaths::isTestModeEnabled());
    for (const auto location : {QStandardPaths::AppConfigLocation, QStandardPaths::GenericConfigLocation,
                                QStandardPaths::AppDataLocation, QStandardPaths::RuntimeLocation})
        QVERIFY2(QStandardPaths::writableLocation(location).startsWith(home), qPrintable(home));
    QVERIFY(m_savedRoot.startsWith(home + "/runtime/"));
}

void KStartupTest::loginDataBytes()
{
    QJsonObject object{{"UID", "7"}};
    K::saveLoginData(object);

    QFile file(K::loginDataPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();

    const QString json = QStringLiteral("{\n    \"UID\": \"7\"\n}\n");
    QByteArray expected;
    const quint32 length = quint32(json.size() * 2);
    expected.append(char(length >> 24)).append(char(length >> 16)).append(char(length >> 8)).append(char(length));
    for (const QChar c : json)
        expected.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xff));
    QCOMPARE(bytes, expected);
}

void KStartupTest::loginDataRoundTripCreatesFolder()
{
    QVERIFY(!QDir(Config::k_datarootpath).exists());
    const QJsonObject reply{{"SUPERID", "s1"},
                            {"EID", "e1"},
                            {"UID", "u1"},
                            {"shop_data", QJsonArray{QJsonObject{{"id", "10"}, {"name", "总店"}}}}};
    K::saveLoginData(reply);
    QCOMPARE(K::readLoginData(), reply);
}

void KStartupTest::loginDataMissingOrGarbage()
{
    QCOMPARE(K::readLoginData(), QJsonObject());
    QDir().mkpath(Config::k_datarootpath);
    K::filewrite(K::loginDataPath(), "not json", [](QMap<QString, QString>) {});
    QCOMPARE(K::readLoginData(), QJsonObject());
    K::filewrite(K::loginDataPath(), "[1,2]", [](QMap<QString, QString>) {});
    QCOMPARE(K::readLoginData(), QJsonObject());
}

void KStartupTest::filewriteReplacesAndReportsCompletion()
{
    const QString path = m_dir->path() + "/f.dat";
    int calls = 0;
    K::filewrite(path, "a long first text", [&](QMap<QString, QString> map) {
        QVERIFY(map.isEmpty());
        ++calls;
    });
    K::filewrite(path, "short", [&](QMap<QString, QString>) { ++calls; });
    QCOMPARE(calls, 2);
    QCOMPARE(K::fileread(path), QString("short"));
    // No temporary file is left beside it.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{"f.dat"});
}

void KStartupTest::filewriteFailureKeepsCompletion()
{
    // The target's folder does not exist: nothing is written, the completion still runs.
    const QString path = m_dir->path() + "/missing/f.dat";
    bool called = false;
    K::filewrite(path, "x", [&](QMap<QString, QString>) { called = true; });
    QVERIFY(called);
    QVERIFY(!QFile::exists(path));
    QCOMPARE(K::fileread(path), QString());
}

// Ids as integers read as their digits; a branch without a usable id is never offered.
void KStartupTest::loginIdsReadOneWay()
{
    Config::applyLoginIdentity(
        QJsonObject{{"SUPERID", 9001},
                    {"EID", 42},
                    {"UID", 5},
                    {"shop_data", QJsonArray{QJsonObject{{"id", QJsonValue()}, {"name", "空号店"}},
                                             QJsonObject{{"id", 1.5}, {"name", "小数店"}},
                                             QJsonObject{{"id", 7}, {"name", "七店"}},
                                             QJsonObject{{"id", "8"}, {"name", "八店"}}}}},
        false);
    QCOMPARE(Config::k_super_id, QString("9001"));
    QCOMPARE(Config::k_manager_id, QString("42"));
    QCOMPARE(Config::k_uid, QString("5"));
    QCOMPARE(Config::k_shop_id, QString("7"));
    QCOMPARE(Config::k_shops.size(), 2);
    QCOMPARE(Config::k_shops.at(1).id, QString("8"));
    // A later login without a usable branch keeps none of the earlier one's.
    Config::applyLoginIdentity(QJsonObject{{"shop_data", QJsonArray{QJsonObject{{"id", true}}}}}, false);
    QCOMPARE(Config::k_shop_id, QString());
    QVERIFY(Config::k_shops.isEmpty());
}

void KStartupTest::launchDesignFileReadsStoredIdentity()
{
    K::saveLoginData(QJsonObject{{"SUPERID", "s9"},
                                 {"EID", "e9"},
                                 {"UID", "u9"},
                                 {"shop_data", QJsonArray{QJsonObject{{"id", "1"}, {"name", "一店"}},
                                                          QJsonObject{{"id", "2"}, {"name", "二店"}}}}});
    Config::k_shops.clear();
    K::i()->launchSys(StartDesignFile);
    QCOMPARE(Config::k_super_id, QString("s9"));
    QCOMPARE(Config::k_manager_id, QString("e9"));
    QCOMPARE(Config::k_uid, QString("u9"));
    QCOMPARE(Config::k_shop_id, QString("1"));
    QCOMPARE(Config::k_shops.size(), 2);
    QCOMPARE(Config::k_shops.at(1).name, QString("二店"));
    QVERIFY(Config::k_shops.at(0).goodsfoldernamerule.isEmpty());

    FJHome *window = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *home = qobject_cast<FJHome *>(w))
            window = home;
    }
    QVERIFY(window);
    QVERIFY(window->isVisible());
    delete window;
    Config::k_uid.clear();
}

void KStartupTest::urlHostFromArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected");
    QTest::newRow("none") << QStringList{"prog"} << QString();
    QTest::newRow("one pair") << QStringList{"prog", "--url-host", "https://a.example"} << "https://a.example";
    QTest::newRow("last pair wins")
        << QStringList{"prog", "--url-host", "https://a.example", "--url-host", "https://b.example"}
        << "https://b.example";
    QTest::newRow("dangling flag") << QStringList{"prog", "--url-host"} << QString();
    QTest::newRow("case-sensitive") << QStringList{"prog", "--URL-HOST", "https://a.example"} << QString();
}

void KStartupTest::urlHostFromArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);
    QCOMPARE(K::urlHostFromArguments(arguments), expected);
}

void KStartupTest::setUrlHost_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("https") << "https://studio.example.com" << true;
    QTest::newRow("https trailing slash") << "https://studio.example.com/" << true;
    QTest::newRow("http loopback") << "http://127.0.0.1:8080" << true;
    QTest::newRow("http localhost") << "http://localhost:9" << true;
    QTest::newRow("http remote refused") << "http://studio.example.com" << false;
    QTest::newRow("ftp refused") << "ftp://studio.example.com" << false;
    QTest::newRow("garbage refused") << "not a url" << false;
    QTest::newRow("credentials refused") << "https://user:pw@studio.example.com" << false;
}

void KStartupTest::setUrlHost()
{
    QFETCH(QString, host);
    QFETCH(bool, accepted);
    const QString before = Config::URL_BASE;
    QCOMPARE(Config::setUrlHost(host), accepted);
    if (accepted) {
        QString clean = host;
        if (clean.endsWith('/'))
            clean.chop(1);
        QCOMPARE(Config::URL_HOST, clean);
        QCOMPARE(Config::URL_BASE, clean + "/index.php?");
        QCOMPARE(Config::URL_LOGIN, clean + "/index.php?g=BrenlowDPc&m=public&a=dologin");
        QCOMPARE(Config::URL_FJ_BARCODE, clean + "/index.php?g=BrenlowDPc&m=order&a=getbarcodegen");
    } else {
        QCOMPARE(Config::URL_BASE, before);
    }
    Config::setUrlHost(Config::kDefaultUrlHost);
}

void KStartupTest::refusedHostKeepsCredentialsOutOfTheLog()
{
    MessageCatcher log;
    QVERIFY(!Config::setUrlHost(QStringLiteral("https://clerk:S3cretPw@studio.example.com")));
    QVERIFY(!log.lines().isEmpty());
    for (const QString &message : log.lines()) {
        QVERIFY2(!message.contains(QLatin1String("S3cretPw")), qPrintable(message));
        QVERIFY2(message.contains(QLatin1String("studio.example.com")), qPrintable(message));
    }
}

void KStartupTest::scaleDpi_data()
{
    QTest::addColumn<qreal>("logical");
    QTest::addColumn<qreal>("physical");
    QTest::addColumn<float>("expected");
    QTest::newRow("retina-like") << qreal(144) << qreal(110) << 1.5f;
    QTest::newRow("plain") << qreal(72) << qreal(72) << 1.0f;
    QTest::newRow("dense panel") << qreal(96) << qreal(192) << 2.0f;
}

void KStartupTest::scaleDpi()
{
    QFETCH(qreal, logical);
    QFETCH(qreal, physical);
    QFETCH(float, expected);
    QCOMPARE(K::computeScaleDpi(logical, physical), expected);
}

void KStartupTest::jsonHelpers()
{
    QCOMPARE(K::stringToJsonAry("[1, 2]").size(), 2);
    QVERIFY(K::stringToJsonAry("{\"a\":1}").isEmpty());
    QVERIFY(K::stringToJsonAry("nope").isEmpty());
    QCOMPARE(K::stringToJson("{\"名\":\"值\"}").value("名").toString(), QString("值"));
    QTest::ignoreMessage(QtWarningMsg, "JSON 不是一个对象");
    QVERIFY(K::stringToJson("[1]").isEmpty());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^JSON 解析错误:"));
    QVERIFY(K::stringToJson("{").isEmpty());
}

void KStartupTest::embeddedFontBecomesApplicationFont()
{
    QVERIFY(QFile::exists(":/fonts/base/fonts/xingyiwensong.ttf"));
    K::setSysFont();
    const QFont font = QApplication::font();
    QCOMPARE(font.pointSize(), 12);
    QVERIFY(QFontDatabase().families(QFontDatabase::SimplifiedChinese).contains(font.family()));
    QVERIFY(QFontMetrics(font).inFont(QChar(0x5BFC))); // 导
}

void KStartupTest::chineseTranslationsInstalled()
{
    K::i()->setMainBase(*qApp);
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString("取消"));
    QCOMPARE(QCoreApplication::translate("QFileDialog", "Open"), QString("打开"));
    QVERIFY(Config::scaleDpi >= 1.0f);
}

QTEST_MAIN(KStartupTest)
#include "tst_k_startup.moc"
