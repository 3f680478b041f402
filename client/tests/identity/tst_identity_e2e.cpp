#include "test_server.h"

#include <QTest>

class TestIdentityEndToEnd : public QObject {
    Q_OBJECT
};

QTEST_GUILESS_MAIN(TestIdentityEndToEnd)
#include "tst_identity_e2e.moc"
