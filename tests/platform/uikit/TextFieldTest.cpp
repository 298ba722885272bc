/*
 * Drives text input the way a user would and checks what the field, its delegate and its control
 * targets see. Driver types into a field found by outlet name or passed directly, the delegate
 * journals each question before answering, and the targets journal the events. Comparing whole
 * journals checks the order of calls as well as their number. Later tests cover the Return key,
 * the keyboard notifications as focus moves between two fields, and the same typing path into a
 * text view.
 */
#include "UiFixture.h"
#include "foundation/NotificationCenter.h"
#include "uikit/Driver.h"
#include "uikit/Keyboard.h"
#include "uikit/TextField.h"
#include "uikit/TextView.h"

using namespace ui;

namespace {

// Accepts digits and dots only, as the address fields do, and journals every question.
class AddressDelegate : public TextFieldDelegate {
 public:
  std::vector<std::string> calls;
  bool allowReturn = true;
  bool textFieldShouldBeginEditing(TextField&) override {
    calls.push_back("shouldBegin");
    return true;
  }
  void textFieldDidBeginEditing(TextField&) override { calls.push_back("didBegin"); }
  void textFieldDidEndEditing(TextField&) override { calls.push_back("didEnd"); }
  bool textFieldShouldChangeCharacters(TextField& f, TextRange range,
                                       const std::string& s) override {
    // Journalled before the answer is worked out, so refused changes show up too, such as "change
    // 1,0 'a'".
    calls.push_back("change " + std::to_string(range.location) + "," +
                    std::to_string(range.length) + " '" + s + "'");
    // An empty replacement holds no forbidden character, so the search gives npos and the change
    // is allowed. Deleting depends on this, since clearing the field asks with ''.
    return s.find_first_not_of("0123456789.") == std::string::npos;
  }
  bool textFieldShouldReturn(TextField&) override {
    calls.push_back("shouldReturn");
    return allowReturn;
  }
};

class TextFieldTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    root = showRoot();
    // Driver finds the field by this outlet name and quotes it in its refusals, so the name and
    // the strings in the tests must change together.
    field = makeOutlet<TextField>("dnsFirstTextField");
    field->setDelegate(delegate);
    field->addTarget(
        [this](Control& sender) {
          // The target is added to a TextField alone, so the sender can be cast down without a
          // check. The text read here already includes the change.
          events.push_back("changed:" + static_cast<TextField&>(sender).text());
        },
        ControlEvents::editingChanged);
    field->addTarget([this] { events.push_back("begin"); }, ControlEvents::editingDidBegin);
    field->addTarget([this] { events.push_back("end"); }, ControlEvents::editingDidEnd);
    // The field has to sit inside the window, because one outside it refuses to become first
    // responder.
    root->view()->addSubview(field);
  }

  std::shared_ptr<uitest::JournalController> root;
  std::shared_ptr<AddressDelegate> delegate = std::make_shared<AddressDelegate>();
  std::shared_ptr<TextField> field;
  std::vector<std::string> events;
};

TEST_F(TextFieldTest, TypingAsksTheDelegatePerCharacterAndSendsEditingChangedWhenAllowed) {
  // The call succeeds although two of the four characters are refused. A refusal leaves the
  // insertion point alone: 'a' and then '.' are both asked at location 1, and once '.' is accepted
  // 'é' is asked at 2. 'é' is asked about once, as a whole character.
  ASSERT_TRUE(Driver::type("dnsFirstTextField", "1a.é"));
  EXPECT_EQ(field->text(), "1.");
  EXPECT_TRUE(field->isFirstResponder());
  EXPECT_EQ(delegate->calls,
            (std::vector<std::string>{"shouldBegin", "didBegin", "change 0,0 '1'", "change 1,0 'a'",
                                      "change 1,0 '.'", "change 2,0 'é'"}));
  EXPECT_EQ(events, (std::vector<std::string>{"begin", "changed:1", "changed:1."}));

  // Editing goes on from the typing above, so clearing asks no begin questions again. It is one
  // change over range 0,2, the whole of "1.", and sends one event.
  delegate->calls.clear();
  events.clear();
  ASSERT_TRUE(Driver::clear("dnsFirstTextField"));
  EXPECT_EQ(field->text(), "");
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"change 0,2 ''"}));
  EXPECT_EQ(events, (std::vector<std::string>{"changed:"}));
}

TEST_F(TextFieldTest, ReturnAsksTheDelegateAndEndsEditingWhenSomethingListensToIt) {
  // Has to run before any typing, since typing begins editing and Return would then be accepted.
  EXPECT_EQ(Driver::pressReturn("dnsFirstTextField").refusal,
            "dnsFirstTextField is not being edited");
  Driver::type(field, "8");
  delegate->allowReturn = false;
  int exits = 0;
  // Added before both presses, so the zero after the first comes from the delegate's refusal and
  // not from a missing listener.
  field->addTarget([&] { ++exits; }, ControlEvents::editingDidEndOnExit);
  // A true result means the key reached the field, not that editing ended.
  EXPECT_TRUE(Driver::pressReturn(field));
  EXPECT_EQ(exits, 0);
  EXPECT_TRUE(field->isFirstResponder());
  delegate->allowReturn = true;
  EXPECT_TRUE(Driver::pressReturn(field));
  EXPECT_EQ(exits, 1);
  EXPECT_FALSE(field->isFirstResponder());
  EXPECT_EQ(delegate->calls.back(), "didEnd");
  EXPECT_EQ(events.back(), "end");
}

TEST_F(TextFieldTest, TheKeyboardStaysUpBetweenFieldsAndEndEditingResignsInsideTheView) {
  std::vector<std::string> keyboard;
  auto& center = foundation::NotificationCenter::defaultCenter();
  auto shown = center.addObserver(Keyboard::willShowNotification, nullptr, [&](const auto& n) {
    // The frame may be absent; -1 then turns up in the journal as "show -1" instead of an empty
    // value being dereferenced.
    auto frame = Keyboard::endFrame(n);
    keyboard.push_back("show " + std::to_string(static_cast<int>(frame ? frame->height() : -1)));
  });
  auto hidden = center.addObserver(Keyboard::willHideNotification, nullptr,
                                   [&](const auto&) { keyboard.push_back("hide"); });
  auto second = makeOutlet<TextField>("dnsLastTextField");
  root->view()->addSubview(second);

  Driver::type(field, "1");
  // Focus passes straight from one field to the other, so the journal still holds its single
  // "show" and no "hide".
  Driver::type(second, "2");
  EXPECT_FALSE(field->isFirstResponder());
  EXPECT_TRUE(second->isFirstResponder());
  EXPECT_EQ(keyboard, (std::vector<std::string>{"show 336"}));
  EXPECT_TRUE(root->view()->endEditing(true));
  EXPECT_FALSE(second->isFirstResponder());
  EXPECT_EQ(keyboard, (std::vector<std::string>{"show 336", "hide"}));

  // Fields outside a window, disabled or under a refusing delegate do not begin editing.
  auto loose = std::make_shared<TextField>();
  EXPECT_FALSE(loose->becomeFirstResponder());
  second->setEnabled(false);
  EXPECT_EQ(Driver::type(second, "3").refusal, "dnsLastTextField is disabled");
  // Both observers hold a reference to the local journal, so they must be gone before the test
  // returns.
  center.removeObserver(shown);
  center.removeObserver(hidden);
}

TEST_F(TextFieldTest, TextViewsTakeTypingThroughTheirDelegate) {
  struct Counter : TextViewDelegate {
    int changes = 0;
    // Refuses a replacement that is exactly "!". This works because typing asks per character:
    // "Hi!" gives two accepted changes and one refusal.
    bool textViewShouldChangeText(TextView&, TextRange, const std::string& t) override {
      return t != "!";
    }
    void textViewDidChange(TextView&) override { ++changes; }
  };
  auto counter = std::make_shared<Counter>();
  auto area = makeOutlet<TextView>("feedbackTextView");
  area->setDelegate(counter);
  root->view()->addSubview(area);
  ASSERT_TRUE(Driver::type("feedbackTextView", "Hi!"));
  EXPECT_EQ(area->text(), "Hi");
  EXPECT_EQ(counter->changes, 2);
}

}  // namespace
