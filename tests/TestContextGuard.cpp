#include "TestEnvironment.h"
#include "utilities/ContextGuard.h"

#include <QtTest>

#include <memory>

// The two kinds of guard a completion reads before it runs: they agree while
// a named context is there and once it is gone, and differ for a caller that
// named none. A completion holds a copy of its guard, so the copies are read.
class TestContextGuard : public QObject
{
    Q_OBJECT

private slots:
    void kinds_data();
    void kinds();
};

namespace {
enum class Context { none, there, gone };
}
Q_DECLARE_METATYPE(Context)

void TestContextGuard::kinds_data()
{
    QTest::addColumn<Context>("context");
    QTest::addColumn<bool>("optionalHears");
    QTest::addColumn<bool>("requiredHears");

    QTest::newRow("no context named") << Context::none << true << false;
    QTest::newRow("context still there") << Context::there << true << true;
    QTest::newRow("context gone") << Context::gone << false << false;
}

void TestContextGuard::kinds()
{
    QFETCH(Context, context);
    QFETCH(bool, optionalHears);
    QFETCH(bool, requiredHears);

    std::unique_ptr<QObject> object;
    if (context != Context::none) {
        object = std::make_unique<QObject>();
    }
    const OptionalContextGuard optional(object.get());
    const RequiredContextGuard required(object.get());
    const OptionalContextGuard optionalCopy = optional;
    const RequiredContextGuard requiredCopy = required;
    if (context == Context::gone) {
        object.reset();
    }

    QCOMPARE(optionalCopy.alive(), optionalHears);
    QCOMPARE(requiredCopy.alive(), requiredHears);
    // Only a context still there is handed on.
    QCOMPARE(optionalCopy.context(), object.get());
    QCOMPARE(requiredCopy.context(), object.get());
}

QUILLOMARCH_TEST_MAIN(TestContextGuard)
#include "TestContextGuard.moc"
