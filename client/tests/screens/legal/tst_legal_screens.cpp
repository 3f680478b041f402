// The two legal screens: every line as the product states it, character for character (typographic
// apostrophes, the bullet, the quoted "as-is"), the contact address of the packaged settings,
// and a body that scrolls as a whole under a fixed bar.
#include "core/environment.h"
#include "fake_backend.h"
#include "screens/legal/legal_screen.h"
#include "ui/animation.h"
#include "ui/app_bar.h"
#include "ui/icon_button.h"
#include "ui/navigation_stack.h"

#include <QFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The 28 expected entries in display order, title first. The whole list is compared, so a missing,
// extra or moved line fails as surely as a changed character. The contact goes into the last entry
// between straight quotes, and the apostrophe in "Lumiquill's" is the straight one too.
QStringList privacyPolicyLines(const QString& contact) {
    return {
        u"Privacy Policy"_s,
        u"Effective Date: 24 Mar 2025"_s,
        u"1. Information We Collect"_s,
        u"• Personal Information: When you sign up, we may collect your email address and name."_s,
        u"• Usage Data: Information about how you use the app, including saved highlights, summaries, and settings."_s,
        u"• Device Information: Data such as device type, operating system, and app performance analytics."_s,
        u"2. How We Use Your Information"_s,
        u"• Provide and improve Lumiquill's summarization services."_s,
        u"• Send summaries via scheduled emails if enabled by the user."_s,
        u"• Enhance user experience through AI-powered insights."_s,
        u"• Ensure compliance with legal obligations and prevent fraud."_s,
        u"3. Data Sharing and Third Parties"_s,
        u"• We do not sell your personal data."_s,
        u"• Cloud storage services: To save your highlights and summaries securely."_s,
        u"• Analytics providers: To improve app performance and usability."_s,
        u"• Legal authorities: If required by law or to protect our rights."_s,
        u"4. Your Data Rights"_s,
        u"• Access, update, or delete your account information."_s,
        u"• Request a copy of your stored data."_s,
        u"• Withdraw consent for data collection where applicable."_s,
        u"5. Data Security"_s,
        u"• We implement security measures to protect your data, but no method of transmission over the internet is 100% secure."_s,
        u"• Use Lumiquill at your own discretion."_s,
        u"6. Changes to This Policy"_s,
        u"• We may update this Privacy Policy periodically."_s,
        u"• Users will be notified of any significant changes through the app or email."_s,
        u"7. Contact Us"_s,
        u"• For questions about this Privacy Policy, contact us at \""_s + contact + u"\"."_s,
    };
}

QStringList termsOfServiceLines(const QString& contact) {
    return {
        u"Terms of Service"_s,
        u"Effective Date: 14 Mar 2025"_s,
        u"1. Use of Lumiquill"_s,
        u"• You must be at least 13 years old to use Lumiquill."_s,
        u"• You agree to use the app only for lawful purposes and not engage in misuse."_s,
        u"• We reserve the right to suspend or terminate accounts that violate these Terms."_s,
        u"2. User Content & Data"_s,
        u"• You retain ownership of your highlights and summaries."_s,
        u"• By using Lumiquill, you grant us a license to process and store your content for app functionality."_s,
        u"• We do not claim ownership of any user-generated content."_s,
        u"3. Privacy & Data Usage"_s,
        u"• Your use of Lumiquill is also governed by our Privacy Policy."_s,
        u"• We take data security seriously but cannot guarantee absolute protection."_s,
        u"• You are responsible for safeguarding your login credentials."_s,
        u"4. Prohibited Activities"_s,
        u"• Use the app for any illegal activities."_s,
        u"• Distribute harmful software, spam, or manipulate the app\u2019s functionality."_s,
        u"• Attempt to reverse-engineer or modify the app\u2019s code without permission."_s,
        u"5. Intellectual Property"_s,
        u"• Lumiquill, including its algorithms, branding, and AI-driven services, remains our proprietary property."_s,
        u"• Unauthorized reproduction or redistribution of app features is strictly prohibited."_s,
        u"6. Limitation of Liability"_s,
        u"• Lumiquill provides summaries based on highlights, but we do not guarantee their accuracy or effectiveness."_s,
        u"• We are not responsible for any decisions made based on the information provided by the app."_s,
        u"• The app is provided \"as-is\" without warranties of any kind."_s,
        u"7. Changes to These Terms"_s,
        u"• We may update these Terms periodically."_s,
        u"• Continued use of the app signifies acceptance of the revised Terms."_s,
        u"8. Governing Law"_s,
        u"• These Terms shall be governed by the laws of [Insert Jurisdiction]."_s,
        u"• Any disputes must be resolved in accordance with local regulations."_s,
        u"9. Contact Us"_s,
        u"• If you have any questions about these Terms, please contact us at \""_s + contact + u"\"."_s,
    };
}

} // namespace

// The first test compares texts on screens that are never shown; the second needs a real window,
// because scroll ranges and clicks depend on layout.
class TestLegalScreens : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { ui::Animations::setEnabled(false); }
    void textsAsStated();
    void shortWindowScrollsTheBodyAndBackCloses();
};

void TestLegalScreens::textsAsStated() {
    // The settings are read from the Qt resources built into this executable, so the test uses the
    // packaged address and not a copy of it.
    QFile packaged(u":/.env"_s);
    QVERIFY(packaged.open(QIODevice::ReadOnly));
    // Yields an empty optional if the key is absent, which is why the next line tests the optional
    // before looking inside it.
    const std::optional<QString> contact = Environment::valueOf(packaged.readAll(), u"SUPPORT_EMAIL"_s);
    // The address feeds both the screens and the expected lists, so an empty or malformed one
    // would match itself below; the "@" check catches that. A failed QVERIFY also leaves the test
    // before the value is dereferenced.
    QVERIFY(contact && contact->contains(u'@'));
    FakeScreenContext f;
    // Must be set before the screens are built, as they get their contact from this context.
    f.settings.support = *contact;
    // Each screen is a temporary that lives for one comparison only, while the context outlives
    // them all. For lists of unequal length or content, QCOMPARE reports the sizes or the first
    // differing index.
    QCOMPARE(PrivacyPolicyScreen(f.context()).lines(), privacyPolicyLines(*contact));
    QCOMPARE(TermsOfServiceScreen(f.context()).lines(), termsOfServiceLines(*contact));
    // The title is checked twice on purpose: as the first line of the body above, and here in the
    // bar.
    QCOMPARE(PrivacyPolicyScreen(f.context()).appBar()->title(), u"Privacy Policy"_s);
    QCOMPARE(TermsOfServiceScreen(f.context()).appBar()->title(), u"Terms of Service"_s);
}

// Opens the longer of the two texts in a low window, checks that the body scrolls without the bar,
// then closes the screen with its back button.
void TestLegalScreens::shortWindowScrollsTheBodyAndBackCloses() {
    FakeScreenContext f;
    ui::NavigationStack stack;
    // A page underneath gives the back button something to return to, so closing shows as the
    // count going from 2 to 1.
    stack.push(new QWidget, ui::NavigationStack::Transition::None);
    auto* screen = new TermsOfServiceScreen(f.context());
    stack.push(screen, ui::NavigationStack::Transition::None);
    // At 300 pixels high the 33 entries cannot fit, which forces a scroll range.
    stack.resize(500, 300);
    stack.show();
    QVERIFY(QTest::qWaitForWindowExposed(&stack));
    // Searches all descendants and returns null if there is none, so it is verified before use.
    auto* scroll = screen->findChild<QScrollArea*>();
    QVERIFY(scroll);
    // The range stays 0 until the layout has run and found the content taller than the viewport,
    // so it is polled.
    QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
    // The title is inside what scrolls; the bar is not.
    QVERIFY(!scroll->isAncestorOf(screen->appBar()));
    // Confirms that the screen is still open before the click, so the drop to 1 can only come from
    // the back button.
    QCOMPARE(stack.count(), 2);
    QTest::mouseClick(screen->appBar()->backButton(), Qt::LeftButton);
    QTRY_COMPARE(stack.count(), 1);
}

QTEST_MAIN(TestLegalScreens)
#include "tst_legal_screens.moc"
