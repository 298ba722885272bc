#include <optional>
#include <string>
#include <vector>

#include "SdkFixture.h"
#include "sdk/ConsentForm.h"
#include "sdk/ConsentInformation.h"
#include "uikit/Driver.h"

using namespace sdk;

namespace {

class ConsentTest : public sdktest::WindowTest {
 protected:
  ConsentInformation& info() { return ConsentInformation::shared(); }
  sdk::ConsentConfiguration& settings() { return sdk::ConsentInformation::configuration(); }

  // Runs an update to its answer; the answer must not come inside the call.
  foundation::OptionalError update() {
    std::optional<foundation::OptionalError> answer;
    info().requestConsentInfoUpdate({}, [&](foundation::OptionalError e) { answer = e; });
    EXPECT_FALSE(answer) << "answered inside the call";
    device.advance(settings().answerDelay);
    EXPECT_TRUE(answer) << "not answered";
    return answer.value_or(foundation::Error{"test", -1, "no answer"});
  }

  std::pair<std::shared_ptr<ConsentForm>, foundation::OptionalError> load() {
    bool answered = false;
    std::pair<std::shared_ptr<ConsentForm>, foundation::OptionalError> result;
    ConsentForm::load([&](std::shared_ptr<ConsentForm> form, foundation::OptionalError e) {
      answered = true;
      result = {std::move(form), std::move(e)};
    });
    EXPECT_FALSE(answered) << "answered inside the call";
    device.advance(settings().answerDelay);
    EXPECT_TRUE(answered);
    return result;
  }

  // Presents a loaded form over the root; the completion's answers are collected.
  std::shared_ptr<ConsentForm> presentForm(std::vector<foundation::OptionalError>& answers) {
    settings().required = true;
    EXPECT_FALSE(update());
    auto [form, error] = load();
    EXPECT_FALSE(error);
    form->present(root, [&answers](foundation::OptionalError e) { answers.push_back(e); });
    device.advance(ui::ViewController::transitionDuration);
    return form;
  }
};

TEST_F(ConsentTest, UpdateAnswersLaterWithTheDevicesConsentSettings) {
  struct Case {
    bool required;
    bool formAvailable;
    double delay;
    FormStatus form;
    ConsentStatus consent;
    PrivacyOptionsRequirementStatus privacy;
  };
  const std::vector<Case> cases = {
      {false, true, 0, FormStatus::available, ConsentStatus::notRequired,
       PrivacyOptionsRequirementStatus::notRequired},
      {true, true, 0.5, FormStatus::available, ConsentStatus::required,
       PrivacyOptionsRequirementStatus::required},
      {true, false, 0, FormStatus::unavailable, ConsentStatus::required,
       PrivacyOptionsRequirementStatus::required},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "required " << c.required << " form " << c.formAvailable);
    info().reset();
    EXPECT_EQ(info().consentStatus(), ConsentStatus::unknown);
    settings().required = c.required;
    settings().formAvailable = c.formAvailable;
    settings().answerDelay = c.delay;
    if (c.delay > 0) {
      bool answered = false;
      info().requestConsentInfoUpdate({}, [&](foundation::OptionalError) { answered = true; });
      device.advance(c.delay / 2);
      EXPECT_FALSE(answered);
      device.advance(c.delay / 2);
      EXPECT_TRUE(answered);
    } else {
      EXPECT_FALSE(update());
    }
    EXPECT_EQ(info().formStatus(), c.form);
    EXPECT_EQ(info().consentStatus(), c.consent);
    EXPECT_EQ(info().privacyOptionsRequirementStatus(), c.privacy);
    EXPECT_EQ(info().canRequestAds(), !c.required);
  }
  info().requestConsentInfoUpdate({true}, nullptr);
  device.advance(1);
  ASSERT_EQ(info().record().updateRequests.size(), 4u);
  EXPECT_TRUE(info().record().updateRequests.back().tagForUnderAgeOfConsent);
}

TEST_F(ConsentTest, FailuresAndMissingFormsAreReportedAsClearErrors) {
  settings().failure = sdk::ConsentFailure::update;
  auto updateError = update();
  ASSERT_TRUE(updateError);
  EXPECT_EQ(updateError->domain, ConsentInformation::errorDomain);
  EXPECT_EQ(updateError->code, ConsentInformation::updateFailed);
  EXPECT_NE(updateError->localizedDescription.find("could not be updated"), std::string::npos);
  EXPECT_EQ(info().formStatus(), FormStatus::unknown);

  // A load before any successful update has nothing to load.
  settings().failure = sdk::ConsentFailure::none;
  auto [early, earlyError] = load();
  EXPECT_FALSE(early);
  ASSERT_TRUE(earlyError);
  EXPECT_EQ(earlyError->code, ConsentInformation::notUpdated);

  settings().formAvailable = false;
  EXPECT_FALSE(update());
  auto [none, unavailable] = load();
  EXPECT_FALSE(none);
  ASSERT_TRUE(unavailable);
  EXPECT_EQ(unavailable->code, ConsentInformation::formUnavailable);

  settings().formAvailable = true;
  settings().failure = sdk::ConsentFailure::load;
  EXPECT_FALSE(update());  // only loads fail
  auto [failed, loadError] = load();
  EXPECT_FALSE(failed);
  ASSERT_TRUE(loadError);
  EXPECT_EQ(loadError->code, ConsentInformation::formLoadFailed);
  EXPECT_NE(loadError->localizedDescription.find("could not be loaded"), std::string::npos);
  EXPECT_EQ(info().record().formLoads, 3);
}

TEST_F(ConsentTest, ThePresentedFormIsAnsweredByATapAndCompletesAfterItIsGone) {
  for (const char* answer : {"Consent", "Do not consent"}) {
    SCOPED_TRACE(answer);
    info().reset();
    std::vector<foundation::OptionalError> answers;
    presentForm(answers);
    EXPECT_NE(ui::Driver::describe().find("Do not consent"), std::string::npos);
    ASSERT_TRUE(ui::Driver::find("consentFormTitle"));
    EXPECT_EQ(info().consentStatus(), ConsentStatus::required);

    ASSERT_TRUE(ui::Driver::tap(answer));
    EXPECT_TRUE(answers.empty()) << "completed before the form was gone";
    EXPECT_EQ(info().consentStatus(), ConsentStatus::obtained);
    device.advance(ui::ViewController::transitionDuration);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_FALSE(answers[0]);
    EXPECT_FALSE(root->presentedViewController());
    EXPECT_FALSE(ui::Driver::find("consentButton"));
    EXPECT_EQ(info().record().userConsented, std::string(answer) == "Consent");
  }
}

TEST_F(ConsentTest, ObtainedConsentOutlivesARelaunchUntilReset) {
  std::vector<foundation::OptionalError> answers;
  presentForm(answers);
  ASSERT_TRUE(ui::Driver::tap("Consent"));
  device.advance(1);

  device.terminateApp();
  EXPECT_EQ(info().consentStatus(), ConsentStatus::obtained);  // known before any update
  EXPECT_FALSE(update());
  EXPECT_EQ(info().consentStatus(), ConsentStatus::obtained);

  info().reset();
  EXPECT_EQ(info().consentStatus(), ConsentStatus::unknown);
  device.terminateApp();
  EXPECT_EQ(info().consentStatus(), ConsentStatus::unknown);
  EXPECT_FALSE(update());
  EXPECT_EQ(info().consentStatus(), ConsentStatus::required);
}

TEST_F(ConsentTest, AFormThatCannotBeShownSaysSoLaterAndIsShownOnlyOnce) {
  vtest::CapturedConsole console;
  settings().required = true;
  EXPECT_FALSE(update());
  auto [form, error] = load();
  ASSERT_TRUE(form);

  std::vector<foundation::OptionalError> answers;
  auto offScreen = std::make_shared<ui::ViewController>();
  form->present(offScreen, [&](foundation::OptionalError e) { answers.push_back(e); });
  EXPECT_TRUE(answers.empty());
  device.advance(0);
  ASSERT_EQ(answers.size(), 1u);
  ASSERT_TRUE(answers[0]);
  EXPECT_EQ(answers[0]->code, ConsentInformation::presentationFailed);

  form->present(root, [&](foundation::OptionalError e) { answers.push_back(e); });
  device.advance(ui::ViewController::transitionDuration);
  form->present(root, [&](foundation::OptionalError e) { answers.push_back(e); });
  device.advance(0);
  ASSERT_EQ(answers.size(), 2u);
  ASSERT_TRUE(answers[1]);
  EXPECT_EQ(answers[1]->code, ConsentInformation::formAlreadyUsed);
  EXPECT_EQ(info().record().formPresentations, 1);
}

TEST_F(ConsentTest, AnAnswerPendingWhenTheAppEndsIsDropped) {
  bool answered = false;
  info().requestConsentInfoUpdate({}, [&](foundation::OptionalError) { answered = true; });
  device.terminateApp();
  device.advance(1);
  EXPECT_FALSE(answered);
}

}  // namespace
