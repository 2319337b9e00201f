// The proxy page driven as a user would: typing and the register button, selections and
// the delete button, the context menu, double clicks and header clicks; each change
// checked in Settings, the view, the status log and the status bar.
#include "ui/pages/proxy_page.h"

#include <QtTest/QtTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <algorithm>

#include "runtime/runtime.h"
#include "settings/config_file.h"
#include "support/list_page_fixture.h"
#include "support/recording_front_end.h"
#include "support/temp_dir.h"
#include "texts.h"
#include "ui/widgets/list_columns.h"
#include "ui/widgets/report_view.h"
#include "ui/widgets/row_delegate.h"
#include "ui/widgets/skin_button.h"

using namespace korvanel;
using korvanel::testing::RecordingFrontEnd;

using korvanel::testing::ChooseFromMenu;
using korvanel::testing::ClickHeader;
using korvanel::testing::DoubleClickRow;
using korvanel::testing::RowPoint;

class ProxyPageTest : public QObject {
    Q_OBJECT
  private:
    using Fixture = korvanel::testing::ListPageFixture<ui::ProxyPage>;
    std::unique_ptr<Fixture> fixture_;
    korvanel::testing::TempDir* dir_;
    RecordingFrontEnd* front_;
    Runtime* rt_;
    ui::ProxyPage* page_;

    void Type(const QString& address) { fixture_->add(address); }
    std::vector<std::string> Addresses() {
        std::vector<std::string> out;
        Hold hold(rt_->locks.settings);
        for (const ProxyEntry& row : rt_->settings.proxies.rows) out.push_back(row.address.str());
        return out;
    }
    QString Cell(int row, int column) { return fixture_->cell(row, column); }
    std::string LastStatusLine() { return fixture_->lastStatusLine(); }

  private slots:
    void initTestCase() { Q_INIT_RESOURCE(korvanel); }
    void init() {
        fixture_ = std::make_unique<Fixture>();
        dir_ = &fixture_->dir;
        front_ = &fixture_->front;
        rt_ = &fixture_->rt;
        page_ = &fixture_->page;
    }
    void cleanup() { fixture_.reset(); }

    void refusalsShowTheirTextAndKeepTheEdit_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("three characters with a colon") << "a:1" << text::kProxyFormatRefusal;
        QTest::newRow("no colon") << "proxyhost8080" << text::kProxyFormatRefusal;
        QTest::newRow("letter in the port") << "host:80a" << text::kProxyFormatRefusal;
        QTest::newRow("Japanese host") << "ホスト:8080" << text::kProxyFormatRefusal;
        QTest::newRow("unknown scheme") << "ftp://host:21" << text::kProxyUrlRefusal;
        QTest::newRow("SOCKS4a with a password")
            << "socks4a://u:p@host:1080" << text::kProxyLoginRefusal;
    }
    void refusalsShowTheirTextAndKeepTheEdit() {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        Type(typed);
        QCOMPARE(front_->messages().size(), 1u);
        QCOMPARE(front_->messages()[0].first, std::string(text::kRefusedTitle));
        QCOMPARE(QString::fromStdString(front_->messages()[0].second), message);
        QCOMPARE(page_->addressEdit()->text(), typed);
        QVERIFY(Addresses().empty());
        QCOMPARE(page_->model()->rowCount(), 0);
    }

    void addAppendsSelectsAndLogs() {
        Type("proxyhost:8080");
        QCOMPARE(Addresses(), std::vector<std::string>{"proxyhost:8080"});
        QCOMPARE(Cell(0, 1), QString("proxyhost:8080"));
        QCOMPARE(Cell(0, 2), QString("(not check)"));
        QCOMPARE(Cell(0, 3), QString());
        QVERIFY(page_->addressEdit()->text().isEmpty());
        QCOMPARE(page_->view()->firstSelectedRow(), 0);
        QCOMPARE(LastStatusLine(),
                 std::string("proxyhost:8080:プロクシサーバのリストに加えました\r\n"));
        QCOMPARE(front_->saves(), 1);
    }

    // A URL gives the row its kind (its own column) and its address's login, which no cell,
    // no status line and not `data` shows.
    void urlFormsCarryTheKindAndALoginNeverShown() {
        Type("socks5://alice:s3cret@tor.example:9050");
        Type("http://bob:hunter2@web.example:3128");
        QCOMPARE(Addresses(), (std::vector<std::string>{"tor.example:9050", "web.example:3128"}));
        QCOMPARE(Cell(0, 5), QString("SOCKS5"));
        QCOMPARE(Cell(1, 5), QString("HTTP"));
        QCOMPARE(rt_->settings.LoginOf("tor.example:9050")->password, std::string("s3cret"));
        QCOMPARE(rt_->settings.LoginOf("web.example:3128")->user, std::string("bob"));
        for (int row = 0; row < 2; ++row) {
            for (int column = 1; column < page_->model()->columnCount(); ++column) {
                QVERIFY(!Cell(row, column).contains("s3cret"));
            }
        }
        const std::string log = front_->pane(Pane::kStatus);
        QVERIFY(log.find("socks5://tor.example:9050:プロクシサーバのリストに加えました") !=
                std::string::npos);
        QVERIFY(log.find("s3cret") == std::string::npos &&
                log.find("hunter2") == std::string::npos);
        DoubleClickRow(page_->view(), 0);
        QCOMPARE(rt_->settings.proxy_kind, UpstreamKind::kSocks5);
        QCOMPARE(front_->status_bar(kProxyStatusPart),
                 std::string("プロクシサーバ： tor.example:9050"));
    }

    void theTwoHundredthIsTheLast() {
        for (int i = 0; i < kProxyCapacity; ++i) {
            ProxyEntry row;
            row.address = "h" + std::to_string(i) + ":80";
            rt_->settings.proxies.rows.push_back(row);
        }
        page_->rebuild();
        Type("more:8080");
        QCOMPARE(front_->messages().back().second, std::string(text::kProxyLimitRefusal));
        QCOMPARE(rt_->settings.proxies.size(), kProxyCapacity);
        QCOMPARE(page_->model()->rowCount(), kProxyCapacity);
    }

    // Use moves the one mark; stop using clears it; deleting the row in use empties
    // `proxy`; the selection follows the delete rule.
    void useStopAndDeleteKeepOneMark() {
        for (const char* address : {"a:11", "b:22", "c:33", "d:44"}) Type(address);
        ChooseFromMenu(page_->view(), 1, text::kMenuEnable);
        QCOMPARE(rt_->settings.proxy.str(), std::string("b:22"));
        QCOMPARE(front_->status_bar(kProxyStatusPart), std::string("プロクシサーバ： b:22"));
        DoubleClickRow(page_->view(), 2);
        QCOMPARE(rt_->settings.proxy.str(), std::string("c:33"));
        int marks = 0;
        for (int row = 0; row < 4; ++row) {
            marks += page_->model()->index(row, 4).data(ui::kInUseMarkRole).toBool() ? 1 : 0;
        }
        QCOMPARE(marks, 1);
        QVERIFY(page_->model()->index(2, 4).data(ui::kInUseMarkRole).toBool());
        QCOMPARE(LastStatusLine(), std::string("プロクシサーバを設定しました:c:33\r\n"));

        // Double click on the row in use stops using it.
        DoubleClickRow(page_->view(), 2);
        QVERIFY(rt_->settings.proxy.empty());
        QCOMPARE(front_->status_bar(kProxyStatusPart), std::string(text::kStatusBarNoProxy));
        QCOMPARE(LastStatusLine(), std::string("プロクシサーバを無効にしました: \r\n"));

        ChooseFromMenu(page_->view(), 3, text::kMenuEnable);
        ChooseFromMenu(page_->view(), 3, text::kMenuDelete);  // the last row, in use
        QVERIFY(rt_->settings.proxy.empty());
        QCOMPARE(front_->status_bar(kProxyStatusPart), std::string(text::kStatusBarNoProxy));
        QCOMPARE(Addresses(), (std::vector<std::string>{"a:11", "b:22", "c:33"}));
        QCOMPARE(page_->view()->selectedRowList(), std::vector<int>{2});
    }

    void deletingSeveralRowsWritesOneLine() {
        for (const char* address : {"a:11", "b:22", "c:33", "d:44", "e:55"}) Type(address);
        std::size_t lines_before = front_->pane(Pane::kStatus).size();
        page_->view()->clearSelection();
        QTest::mouseClick(page_->view()->viewport(), Qt::LeftButton, {},
                          RowPoint(page_->view(), 1));
        QTest::mouseClick(page_->view()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          RowPoint(page_->view(), 2));
        QTest::mouseClick(page_->view()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          RowPoint(page_->view(), 4));
        QTest::mouseClick(page_->deleteButton(), Qt::LeftButton);
        QCOMPARE(Addresses(), (std::vector<std::string>{"a:11", "d:44"}));
        QCOMPARE(front_->pane(Pane::kStatus).substr(lines_before),
                 std::string("プロクシサーバを一件削除しました:..\r\n"));
        // The last removed row was at 2 and 2 rows remain: the new last row is selected.
        QCOMPARE(page_->view()->selectedRowList(), std::vector<int>{1});

        // Row 0 removed: row 0 is selected again; nothing selected: nothing happens.
        page_->view()->selectOnly(0);
        QTest::mouseClick(page_->deleteButton(), Qt::LeftButton);
        QCOMPARE(page_->view()->selectedRowList(), std::vector<int>{0});
        page_->view()->clearSelection();
        std::string pane = front_->pane(Pane::kStatus);
        QTest::mouseClick(page_->deleteButton(), Qt::LeftButton);
        QCOMPARE(Addresses(), std::vector<std::string>{"d:44"});
        QCOMPARE(front_->pane(Pane::kStatus), pane);
    }

    // Speeds 120, 0, 35: 35, 120, 0 and then 0, 120, 35; the list and the view agree, so
    // deleting row 0 deletes what row 0 showed. The order reaches `data` with the save.
    void headerClicksSortTheListItself() {
        const char* speeds[] = {"120", "0", "35"};
        for (int i = 0; i < 3; ++i) {
            ProxyEntry row;
            row.address = "s" + std::string(speeds[i]) + ":80";
            row.speed = speeds[i];
            row.kind = i == 0 ? "6x" : "9";
            rt_->settings.proxies.rows.push_back(row);
        }
        page_->rebuild();
        page_->view()->selectOnly(1);
        // A picture of the page for a look by eye, when asked for.
        if (qEnvironmentVariableIsSet("KORVANEL_SHOT_DIR")) {
            page_->grab().save(qEnvironmentVariable("KORVANEL_SHOT_DIR") + "/proxy_page.png");
        }
        QCOMPARE(Cell(0, 2), QString("notAnonymous"));
        QCOMPARE(Cell(0, 3), QString("120 (ms)"));
        QCOMPARE(Cell(1, 3), QString());
        ClickHeader(page_->view(), 3);
        QCOMPARE(Addresses(), (std::vector<std::string>{"s35:80", "s120:80", "s0:80"}));
        QCOMPARE(Cell(0, 1), QString("s35:80"));
        QVERIFY(page_->view()->selectedRowList().empty());
        ClickHeader(page_->view(), 3);
        QCOMPARE(Addresses(), (std::vector<std::string>{"s0:80", "s120:80", "s35:80"}));
        QCOMPARE(front_->pane(Pane::kStatus), std::string());  // sorting writes no line
        QCOMPARE(WriteConfiguration(*rt_), 1);
        std::string data = korvanel::testing::ReadFile(dir_->file("data"));
        QVERIFY(data.find("s0:80") < data.find("s120:80"));
        QVERIFY(data.find("s120:80") < data.find("s35:80"));
        page_->view()->selectOnly(0);
        QTest::mouseClick(page_->deleteButton(), Qt::LeftButton);
        QCOMPARE(Addresses(), (std::vector<std::string>{"s120:80", "s35:80"}));
    }
};

QTEST_MAIN(ProxyPageTest)
#include "proxy_page_test.moc"
