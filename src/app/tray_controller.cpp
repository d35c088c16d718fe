/*
 * Keeps the tray in step with the bridge and turns menu clicks into bridge calls. Events and
 * finished actions lead to refresh(), which fills state_ from the bridge and the node list in
 * group_, then shows the menu and look derived from it. Node changes go through readNodes() first,
 * as that list arrives asynchronously. checkPlan() stands apart, driven by plan events and its own
 * timer. Asynchronous answers reach the controller through a weak pointer to self_, so late ones
 * are dropped.
 */
#include "app/tray_controller.hpp"

#include "platform/text/unicode_text.hpp"

#include <algorithm>
#include <ctime>

namespace lumox {

TrayController::TrayController(GApplication* application, NativeBridge& bridge, const std::filesystem::path& iconsFolder,
                               WindowActions window)
    : bridge_(bridge),
      window_(std::move(window)),
      notifications_(application, iconsFolder / "lumox.svg"),
      menu_(
          iconsFolder, [this](TrayAction action, const std::string& value) { act(action, value); },
          [this] { window_.toggle(); }) {
    // Set once all members exist, since an event may use any of them. The refresh() below shows a
    // menu without nodes at once; readNodes() fills them in when its answer comes.
    bridge_.setShellListener([this](ShellEvent event) { bridgeChanged(event); });
    refresh();
    readNodes();
}

TrayController::~TrayController() {
    // The listener and the timer hold a bare `this`, so both are cut off before the members go;
    // pending bridge answers are covered by self_.
    bridge_.setShellListener({});
    if (planTimer_ != 0) g_source_remove(planTimer_);
}

ShellLanguage TrayController::language() const { return shellLanguageFromCode(bridge_.pageLanguage()); }

void TrayController::bridgeChanged(ShellEvent event) {
    switch (event) {
    case ShellEvent::proxyState:
    case ShellEvent::mode:
    case ShellEvent::language: refresh(); break;
    case ShellEvent::node:
    case ShellEvent::nodeList: readNodes(); break;
    case ShellEvent::plan: checkPlan(); break;
    case ShellEvent::connectionLost:
        notify("connection", "connectionLost", shellText(ShellText::connectionLost, language()),
               std::string(shellText(ShellText::connectionLostBody, language())));
        break;
    case ShellEvent::reconnected:
        notify("connection", "reconnected", shellText(ShellText::reconnected, language()),
               std::string(shellText(ShellText::reconnectedBody, language())));
        break;
    }
}

// Leaves state_.busy alone, so a refresh caused by some other event does not re-enable a
// connection change still under way.
void TrayController::refresh() {
    state_.language = language();
    state_.connected = bridge_.isSystemProxyDesired();
    state_.mode = bridge_.settings().readModeSetting();
    state_.nodes = group_ ? group_->nodes : std::vector<std::string>{};
    const std::string remembered(trimUnicodeWhitespace(bridge_.rememberedSelection().name));
    // The remembered selection stands in until a group has been read, or when the group names no
    // current node.
    state_.currentNode = group_ && !group_->current.empty() ? group_->current : remembered;
    menu_.show(trayMenuEntries(state_), trayLook(state_));
}

// One read at a time; events during a read ask for one more after it.
void TrayController::readNodes() {
    if (readingNodes_) {
        // One flag is enough: three events during a read lead to a single further read, which sees
        // the effect of all three.
        readNodesAgain_ = true;
        return;
    }
    readingNodes_ = true;
    bridge_.readMainGroup([alive = std::weak_ptr(self_)](std::optional<MainGroup> group) {
        // The lock keeps the pointer in self_ alive, not the controller itself, so this callback
        // has to run on the thread that destroys the controller.
        auto self = alive.lock();
        if (!self) return;
        TrayController& tray = **self;
        tray.readingNodes_ = false;
        // A core that does not answer (stopped, restarting) keeps the last list.
        if (group) tray.group_ = std::move(group);
        tray.refresh();
        // readingNodes_ is already false here, or readNodes() would merely set the flag again. The
        // exchange clears the request first; left set, it would start reads without end.
        if (std::exchange(tray.readNodesAgain_, false)) tray.readNodes();
    });
}

void TrayController::act(TrayAction action, const std::string& value) {
    // Wraps a follow-up step as the callback the bridge expects; it does nothing once the
    // controller is gone.
    auto settled = [alive = std::weak_ptr(self_)](auto then) {
        return [alive, then](std::optional<std::string> error) {
            if (auto self = alive.lock()) then(**self, error);
        };
    };
    switch (action) {
    case TrayAction::none: break;
    case TrayAction::toggleConnection:
        if (state_.busy) return;
        state_.busy = true;
        refresh();
        // refresh() has just read the connection state again, so the request is the opposite of
        // what the bridge now reports. busy is cleared on success and failure alike, or later
        // clicks would be ignored for good.
        bridge_.connectFromShell(!state_.connected, settled([](TrayController& tray, const std::optional<std::string>& error) {
            tray.state_.busy = false;
            if (error) tray.notify("connection", "connectFailed", shellText(ShellText::connectFailed, tray.language()), *error);
            tray.refresh();
        }));
        break;
    case TrayAction::setMode:
        if (value == state_.mode) return;
        // An error is not announced: the refresh reads the mode back from the settings, so the
        // menu shows whichever mode is really in force there.
        bridge_.setModeFromShell(value, settled([](TrayController& tray, const std::optional<std::string>&) { tray.refresh(); }));
        break;
    case TrayAction::selectNode:
        if (!group_ || value == state_.currentNode) return;
        bridge_.selectNodeFromShell(group_->group, value,
                                    settled([](TrayController& tray, const std::optional<std::string>&) { tray.readNodes(); }));
        break;
    case TrayAction::showWindow: window_.show(); break;
    case TrayAction::quit: window_.quit(); break;
    }
}

void TrayController::checkPlan() {
    // Drops the pending timer first, so repeated plan events leave one timer at most.
    if (planTimer_ != 0) {
        g_source_remove(planTimer_);
        planTimer_ = 0;
    }
    const std::optional<PagePlan> plan = bridge_.pagePlan();
    if (!plan) return;
    const long long now = static_cast<long long>(std::time(nullptr));
    switch (planReminder_.noticeToShow(plan->hasPlan, plan->expiresAt, now)) {
    case PlanNotice::none: break;
    case PlanNotice::expiring:
        notify("plan", "planExpiring", shellText(ShellText::planExpiring, language()),
               planExpiringBody(language(), planDaysLeft(*plan->expiresAt, now)));
        break;
    case PlanNotice::expired:
        notify("plan", "planExpired", shellText(ShellText::planExpired, language()),
               std::string(shellText(ShellText::planExpiredBody, language())));
        break;
    }
    // A plan that reaches its last days, or its end, while the app runs.
    if (auto wait = secondsUntilPlanNoticeChanges(plan->hasPlan, plan->expiresAt, now)) {
        // The extra second puts the next check past the change rather than on it: a wait of 90
        // gives 91. Longer waits are cut to a day, so 259200 (three days) becomes 86400 and the
        // check then sets a new timer.
        const auto seconds = static_cast<guint>(std::clamp<long long>(*wait + 1, 1, 24 * 60 * 60));
        planTimer_ = g_timeout_add_seconds(seconds, [](gpointer self) -> gboolean {
            auto* tray = static_cast<TrayController*>(self);
            // Forgotten before checkPlan(), which would otherwise remove the source that is
            // running now, and which may store a new timer's id here.
            tray->planTimer_ = 0;
            tray->checkPlan();
            return G_SOURCE_REMOVE;
        }, this);
    }
}

void TrayController::notify(const char* id, const char* logName, std::string_view title, const std::string& body) {
    // The log gets the fixed name alone, such as "native.notify: connectFailed", without the error
    // text shown to the user.
    bridge_.log().append(std::string("native.notify: ") + logName);
    notifications_.send(id, std::string(title), body);
}

}  // namespace lumox
