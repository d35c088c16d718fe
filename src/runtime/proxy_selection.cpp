/*
 * Selects a node in the core and keeps that choice across restarts. A choice is stored, its group
 * resolved and the selection sent; once accepted, GLOBAL follows, open connections are closed and
 * a desired system proxy is requested again before the caller hears of it. A refusal leads to
 * another group that holds the node, and a re-apply that still fails may replace the node. The
 * remembered pair and the replacement handler are shared under mutex_, which is released before
 * the controller is called. The callbacks capture `this`, so the object must outlive them.
 */
#include "runtime/proxy_selection.hpp"

#include "config/hidden_names.hpp"
#include "platform/text/unicode_text.hpp"
#include "runtime/server_list.hpp"
#include "runtime/system_proxy.hpp"

#include <algorithm>
#include <array>

namespace lumox {
namespace {

constexpr std::string_view globalGroup = "GLOBAL";

// The loop runs to the end even after a match, because one member that is not a text disqualifies
// the whole list: ["A", 1] does not list "A".
bool listsMember(const Json& entry, const std::string& node) {
    if (!entry.is_object()) return false;
    auto all = entry.find("all");
    if (all == entry.end() || !all->is_array()) return false;
    bool holds = false;
    for (const auto& member : *all) {
        if (!member.is_string()) return false;
        if (member.get_ref<const std::string&>() == node) holds = true;
    }
    return holds;
}

// The pointer reaches into the reply, so it is used only within the callback that receives
// `result`.
const Json* proxiesOf(const ControllerResult& result) {
    const Json* body = replyBody(result);
    if (!body || !body->is_object()) return nullptr;
    auto proxies = body->find("proxies");
    return proxies != body->end() && proxies->is_object() ? &*proxies : nullptr;
}

// GLOBAL counts here as well, so a node that only GLOBAL lists has not vanished.
bool anySelectorLists(const Json& proxies, const std::string& node) {
    for (const auto& [key, entry] : proxies.items()) {
        if (isSelectorEntry(entry) && listsMember(entry, node)) return true;
    }
    return false;
}

struct Replacement {
    std::string group;
    std::string name;
};

// The node to select in place of one the core no longer lists: in the group
// the remembered group stands for, its current node when that is a node the
// page shows, else its first such node. Groups and pseudo-entries never.
std::optional<Replacement> replacementFor(const Json& proxies, const std::string& group) {
    // The remembered group serves while it is still a selector; otherwise the alias rule picks
    // one, limited to groups the page shows.
    std::optional<std::string> key;
    if (auto found = proxies.find(group); found != proxies.end() && isSelectorEntry(*found)) key = group;
    if (!key) key = selectorAliasKey(proxies, isShownToThePage);
    if (!key) return std::nullopt;
    // Both ways of setting the key found it in this very map, so at() finds it too.
    const Json& entry = proxies.at(*key);
    auto isNode = [&](const Json& member) {
        if (!member.is_string()) return false;
        const auto& name = member.get_ref<const std::string&>();
        if (name.empty() || isHiddenProxyChoice(name)) return false;
        auto listed = proxies.find(name);
        // A name without an entry of its own passes as a node; an entry with an "all" list is a
        // group and does not.
        return listed == proxies.end() || !listed->contains("all");
    };
    // The current choice must also be in the group's own list. If it is a group, hidden or
    // unlisted, the first member that passes isNode is taken: with "now" at "Auto", a group, and
    // "all" holding "Auto" and "HK", the result is "HK".
    if (auto now = entry.find("now"); now != entry.end() && isNode(*now) && listsMember(entry, now->get<std::string>()))
        return Replacement{*key, now->get<std::string>()};
    auto all = entry.find("all");
    if (all == entry.end() || !all->is_array()) return std::nullopt;
    for (const auto& member : *all) {
        if (isNode(member)) return Replacement{*key, member.get<std::string>()};
    }
    return std::nullopt;
}

}  // namespace

ProxySelection::ProxySelection(ControllerClient& controller, CoreSupervisor& supervisor, SystemProxy& systemProxy,
                               SettingsStore& settings, DiagnosticLog& log)
    : controller_(controller), supervisor_(supervisor), systemProxy_(systemProxy), settings_(settings), log_(log) {}

void ProxySelection::loadRemembered(std::string group, std::string name) {
    std::lock_guard lock(mutex_);
    lastSelectedProxyGroup_ = std::move(group);
    lastSelectedProxyName_ = std::move(name);
}

RememberedSelection ProxySelection::remembered() const {
    std::lock_guard lock(mutex_);
    return {lastSelectedProxyGroup_, lastSelectedProxyName_};
}

std::string ProxySelection::effectiveGroup() const {
    std::lock_guard lock(mutex_);
    return lastSelectedProxyGroup_.empty() ? std::string(selectorGroup) : lastSelectedProxyGroup_;
}

void ProxySelection::setProxy(std::string group, std::string name, std::function<void(Outcome<bool>)> completion) {
    if (name.empty()) {
        log_.append("native.setProxy.missingName");
        completion(false);
        return;
    }
    // Stored before the core is asked, so a later re-apply still finds the choice when no core
    // runs now or the core refuses it.
    loadRemembered(group, name);
    saveLastSelectedProxy(group, name);
    supervisor_.ensureMihomoRunning([this, group = std::move(group), name = std::move(name),
                                     completion = std::move(completion)](bool running) {
        if (!running) {
            log_.append("native.setProxy.noController");
            completion(false);
            return;
        }
        selectProxy(group, name, [completion](std::optional<BridgeError> error) {
            if (error) {
                completion(std::move(*error));
            } else {
                completion(true);
            }
        });
    });
}

// Only "SELECT" costs a request; for another group the completion runs before this returns. An
// unreadable reply or a map without an alias gives the name back unchanged, and the selection that
// follows reports the error.
void ProxySelection::resolveSelectorGroup(const std::string& group, std::function<void(std::string)> completion) {
    if (group != selectorGroup) {
        completion(group);
        return;
    }
    controller_.proxies().list([this, group, completion = std::move(completion)](const ControllerResult& result) {
        const Json* proxies = nullptr;
        if (const Json* body = replyBody(result); body && body->is_object()) {
            auto found = body->find("proxies");
            if (found != body->end() && found->is_object()) proxies = &*found;
        }
        if (!proxies || proxies->contains(group)) return completion(group);
        const auto alias = selectorAliasKey(*proxies, isShownToThePage);
        if (!alias) return completion(group);
        log_.append("native.proxy.selectorAlias: " + group + "->" + *alias);
        completion(*alias);
    });
}

// Resolving comes first so that putSelection, when it looks for a fallback, compares against the
// group the core was really asked for.
void ProxySelection::selectProxy(const std::string& group, const std::string& name, Completion completion) {
    resolveSelectorGroup(group, [this, name, completion = std::move(completion)](const std::string& target) mutable {
        putSelection(target, name, std::move(completion));
    });
}

// Calls itself with the group the search found after a refusal, and stops when the search finds
// nothing or names the group just tried. Refused in "A" and found in "B", the node is tried in
// "B"; refused there and found in "B" again, the error of that last try goes to the caller.
void ProxySelection::putSelection(const std::string& group, const std::string& name, Completion completion) {
    log_.append("native.setProxy.try: group=" + group + " name=" + name);
    controller_.proxies().select(
        group, name,
        [this, group, name, completion = std::move(completion)](const ControllerResult& result) mutable {
            auto error = controllerError(result);
            if (!error) {
                selectedIn(group, name, std::move(completion));
                return;
            }
            findSelectorGroup(name, [this, group, name, error = *error,
                                     completion = std::move(completion)](std::optional<std::string> found) mutable {
                if (!found || *found == group) {
                    log_.append("native.setProxy.error: " + error.description);
                    completion(error);
                    return;
                }
                log_.append("native.setProxy.fallback: " + *found);
                {
                    // The group moves only while this node is still the remembered one, so a newer
                    // choice keeps its own group. The next re-apply then starts at the group that
                    // was found.
                    std::lock_guard lock(mutex_);
                    if (lastSelectedProxyName_ == name) lastSelectedProxyGroup_ = *found;
                }
                putSelection(*found, name, std::move(completion));
            });
        });
}

// Connections are closed after both selections are in place, so that the ones opened in their
// stead go through the new node. The completion waits for the whole chain.
void ProxySelection::selectedIn(const std::string& group, const std::string& name, Completion completion) {
    followInGlobal(group, [this, group, name, completion = std::move(completion)]() mutable {
        controller_.connections().closeConnections([this, group, name, completion = std::move(completion)]() mutable {
            const std::string okLine = "native.setProxy.ok: group=" + group + " name=" + name;
            if (!systemProxy_.isSystemProxyDesired()) {
                log_.append(okLine);
                completion(std::nullopt);
                return;
            }
            // The callback carries no result, so the selection is reported as made whatever the
            // request came to.
            systemProxy_.requestSystemProxy(true, "setProxy", [this, okLine, completion = std::move(completion)] {
                log_.append(okLine);
                completion(std::nullopt);
            });
        });
    });
}

// Global mode sends everything through GLOBAL's choice: after a selection in
// another group, GLOBAL is pointed at that group so global mode follows the
// user. A failure here is logged and does not fail the selection.
void ProxySelection::followInGlobal(const std::string& group, std::function<void()> completion) {
    // The node was chosen in GLOBAL itself; going on would ask GLOBAL to select GLOBAL.
    if (group == globalGroup) {
        completion();
        return;
    }
    controller_.proxies().select(std::string(globalGroup), group, [this, group, completion = std::move(completion)](const ControllerResult& result) {
        if (auto error = controllerError(result)) {
            log_.append("native.setProxy.global.error: group=" + group + " " + error->description);
        } else {
            log_.append("native.setProxy.global: group=" + group);
        }
        completion();
    });
}

// Looks in SELECT, then in the other selectors in the map's order, then in GLOBAL: a node in both
// "Proxy" and GLOBAL is found in "Proxy". A failed request and a node that no group holds both
// come to nullopt.
void ProxySelection::findSelectorGroup(const std::string& node,
                                       std::function<void(std::optional<std::string>)> completion) {
    controller_.proxies().list([node, completion = std::move(completion)](const ControllerResult& result) {
        const Json* body = replyBody(result);
        if (!body || !body->is_object()) return completion(std::nullopt);
        auto proxies = body->find("proxies");
        if (proxies == body->end() || !proxies->is_object()) return completion(std::nullopt);
        auto select = proxies->find(std::string(selectorGroup));
        // Membership alone decides for SELECT; the groups after it must also be of type selector.
        if (select != proxies->end() && listsMember(*select, node))
            return completion(std::string(selectorGroup));
        // The service's own groups come before GLOBAL, which lists
        // every node and would otherwise always win.
        for (const auto& [key, entry] : proxies->items()) {
            if (key == globalGroup || key == selectorGroup) continue;
            if (isSelectorEntry(entry) && listsMember(entry, node)) return completion(key);
        }
        auto global = proxies->find(std::string(globalGroup));
        if (global != proxies->end() && isSelectorEntry(*global) && listsMember(*global, node))
            return completion(std::string(globalGroup));
        completion(std::nullopt);
    });
}

// A failed write is logged and not passed on, so the choice still reaches the core and holds in
// memory.
void ProxySelection::saveLastSelectedProxy(const std::string& group, const std::string& name) {
    try {
        settings_.update([&](Json& settings) {
            settings["lastSelectedProxyGroup"] = group;
            settings["lastSelectedProxyName"] = name;
        });
    } catch (const std::exception& error) {
        log_.append(std::string("native.settings.saveSelected.error: ") + error.what());
    }
}

// The completion carries no error: failures are only logged on the way. The name is trimmed first,
// so one of nothing but white space counts as none remembered.
void ProxySelection::reapplyLastSelectedProxyIfNeeded(std::function<void()> completion) {
    const std::string group = effectiveGroup();
    const std::string name(trimUnicodeWhitespace(remembered().name));
    if (name.empty()) {
        completion();
        return;
    }
    selectProxy(group, name, [this, group, name, completion = std::move(completion)](const std::optional<BridgeError>& error) mutable {
        if (!error) return completion();
        replaceVanishedNode(group, name, std::move(completion));
    });
}

void ProxySelection::setReplacementHandler(ReplacementHandler handler) {
    std::lock_guard lock(mutex_);
    onReplaced_ = std::move(handler);
}

// Works on a newly fetched list. Without a readable map nothing shows that the node is gone, and
// the remembered choice stays.
void ProxySelection::replaceVanishedNode(const std::string& group, const std::string& name, std::function<void()> completion) {
    controller_.proxies().list([this, group, name, completion = std::move(completion)](const ControllerResult& result) mutable {
        const Json* proxies = proxiesOf(result);
        // Still listed: the selection failed for another reason, already logged.
        if (!proxies || anySelectorLists(*proxies, name)) return completion();
        const auto replacement = replacementFor(*proxies, group);
        if (!replacement) {
            log_.append("native.setProxy.vanished: name=" + name + " replacement=none");
            return completion();
        }
        // Copied under the lock and called after its release, so the handler may call back into
        // this class without blocking on mutex_.
        ReplacementHandler notify;
        {
            // Comparing and replacing share one lock, so a choice made in between cannot be
            // overwritten. The comparison trims because `name` was trimmed by the re-apply.
            std::lock_guard lock(mutex_);
            // A choice the user made meanwhile wins.
            if (trimUnicodeWhitespace(lastSelectedProxyName_) != name) return completion();
            lastSelectedProxyName_ = replacement->name;
            notify = onReplaced_;
        }
        log_.append("native.setProxy.replaced: from=" + name + " to=" + replacement->name + " group=" + replacement->group);
        // The remembered group is stored, not the one it was resolved to: with "SELECT" standing
        // for "Proxy", the settings keep "SELECT" and the next start resolves it anew.
        saveLastSelectedProxy(group, replacement->name);
        // The group is already the core's own, so resolving is skipped. The handler is told even
        // when this selection fails, since the remembered node has changed by then.
        putSelection(replacement->group, replacement->name,
                     [name, replacement = *replacement, notify, completion = std::move(completion)](const std::optional<BridgeError>&) {
                         if (notify) notify(name, replacement.name);
                         completion();
                     });
    });
}

}  // namespace lumox
