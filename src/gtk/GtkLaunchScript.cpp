#include "gtk/GtkLaunchScript.h"

#include <sys/random.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "gtk/GtkCommon.h"
#include "platform/StandInNavigation.h"

namespace tavrel::gtk {
namespace {

// Both scripts run in every frame before the page's own. The page's scripts may replace any global
// and read anything in the page's world, so the launch script holds its key in a world of its own
// and makes every stand-in there; the page part only passes on what the page asked for, by an
// event on the page's own element or document, which the launch script takes in its own world
// first (a page can send the same events itself, which gains it nothing its own calls could not).
constexpr const char* kLaunchEvent = "tavrel-launch";
constexpr const char* kLaunchWorld = "tavrel-launch";

// In the page's world: wraps what the page calls to navigate where no event tells of it, keeping
// the engine's own functions from the start. It knows no key and decides nothing.
constexpr const char* kPagePart = R"js((function () {
  'use strict';
  var apply = Reflect.apply;
  var dispatch = EventTarget.prototype.dispatchEvent;
  var EventClass = CustomEvent;
  var FormClass = HTMLFormElement;
  var stringify = JSON.stringify;
  var nativeSubmit = HTMLFormElement.prototype.submit;
  var nativeRequestSubmit = HTMLFormElement.prototype.requestSubmit;
  var nativeOpen = window.open;
  var doc = document;

  function text(value) {
    return value === undefined || value === null ? null : String(value);
  }
  // True when the launch script stood in for the navigation.
  function ask(target, what, argument1, argument2) {
    var event = new EventClass('@EVENT@', {
      cancelable: true,
      detail: stringify([what, argument1 === undefined ? null : argument1,
                         argument2 === undefined ? null : argument2])
    });
    return !apply(dispatch, target, [event]);
  }

  HTMLFormElement.prototype.submit = function submit() {
    if (this instanceof FormClass && ask(this, 'submit')) return undefined;
    return apply(nativeSubmit, this, arguments);
  };
  if (nativeRequestSubmit) {
    HTMLFormElement.prototype.requestSubmit = function requestSubmit() {
      ask(doc, 'scripted', 1);
      try {
        return apply(nativeRequestSubmit, this, arguments);
      } finally {
        ask(doc, 'scripted', -1);
      }
    };
  }
  window.open = function open(url, target) {
    if (arguments.length > 0 && ask(doc, 'open', text(url), text(target))) return null;
    return apply(nativeOpen, this, arguments);
  };
})();)js";

// In the launch script's world, whose globals the page cannot reach. The stand-in goes where the
// page's navigation would have started: a form's data goes with a form of this world's own in a
// closed shadow tree, which the page can neither see nor change, so the engine builds the request
// (a GET form's data in the form's encoding, a POST body with its type) and the page's form never
// carries the key; anything else sends this frame's location to the stand-in. Only the top
// frame's own navigation is marked as the top frame's: a frame moves no page but its own. The
// browser never loads a stand-in.
constexpr const char* kLaunchPart = R"js((function () {
  'use strict';
  var standIn = '@STANDIN@';
  var key = '@KEY@';
  var doc = document;
  var scripted = 0;

  function attribute(element, name) {
    return element ? element.getAttribute(name) : null;
  }
  function lower(text) {
    return String(text).toLowerCase();
  }
  // Addresses the engine refuses: it would keep them as they are, or throw.
  function invalid(address) {
    if (address === null || address === undefined) return false;
    try {
      new URL(String(address), doc.baseURI);
      return false;
    } catch (e) {
      return true;
    }
  }
  function fragment(how, top, address) {
    try {
      return '#' + key + how + (top && window === window.top ? '1' : '0') +
             encodeURIComponent(String(address));
    } catch (e) {
      return null;
    }
  }
  function isTop(target) {
    target = lower(target || '');
    if (target === '_top') return true;
    if (target === '' || target === '_self') return window === window.top;
    if (target === '_parent') return window.parent === window.top;
    return false;
  }
  function standInFor(top, address) {
    var tail = fragment('a', top, address);
    if (tail === null) return false;
    location.href = standIn + tail;
    return true;
  }

  // The form's data, as the form would send it, in a form of our own pointed at the stand-in;
  // false when the submission is the engine's to make.
  function submitInPlace(form, submitter) {
    var action = attribute(submitter, 'formaction');
    if (action === null) action = attribute(form, 'action');
    if (!invalid(action)) return false;
    var method = attribute(submitter, 'formmethod');
    if (method === null) method = attribute(form, 'method');
    method = lower(method || 'get');
    var target = attribute(submitter, 'formtarget');
    if (target === null) target = attribute(form, 'target');
    if (target === null) {
      var base = doc.querySelector('base[target]');
      target = base ? attribute(base, 'target') : '';
    }
    var newWindow = lower(target) === '_blank';
    var get = method !== 'post' && method !== 'dialog';
    // A click may open a new window for a POST form; a script may not.
    if (!get && !(method === 'post' && newWindow && scripted > 0)) return false;
    var tail = fragment(get ? 'g' : 'a', get && !newWindow && isTop(target), action);
    if (tail === null || !doc.documentElement) return false;
    var entries;
    try {
      entries = new FormData(form, submitter || null);
    } catch (e) {
      return false;
    }
    var copy = doc.createElement('form');
    copy.setAttribute('method', get ? 'get' : 'post');
    copy.setAttribute('action', standIn + tail);
    copy.setAttribute('target', '_self');
    var type = attribute(submitter, 'formenctype');
    if (type === null) type = attribute(form, 'enctype');
    if (type !== null) copy.setAttribute('enctype', type);
    var charset = attribute(form, 'accept-charset');
    if (charset !== null) copy.setAttribute('accept-charset', charset);
    entries.forEach(function (value, name) {
      var field = doc.createElement('input');
      field.name = name;
      if (value instanceof File) {
        field.type = 'file';
        var files = new DataTransfer();
        files.items.add(value);
        field.files = files.files;
      } else {
        field.type = 'hidden';
        field.value = value;
      }
      copy.appendChild(field);
    });
    var host = doc.createElement('span');
    host.attachShadow({mode: 'closed'}).appendChild(copy);
    doc.documentElement.appendChild(host);
    try {
      copy.submit();
    } finally {
      host.remove();
    }
    return true;
  }

  // What the page part passes on: [what, argument, argument] as text.
  window.addEventListener('@EVENT@', function (event) {
    var asked;
    try {
      asked = typeof event.detail === 'string' ? JSON.parse(event.detail) : null;
    } catch (e) {
      asked = null;
    }
    if (!Array.isArray(asked)) return;
    var what = asked[0];
    if (what === 'scripted') {
      scripted = Math.max(0, scripted + (asked[1] === 1 ? 1 : -1));
    } else if (what === 'submit' && event.target instanceof HTMLFormElement) {
      ++scripted;
      try {
        if (submitInPlace(event.target, null)) event.preventDefault();
      } finally {
        --scripted;
      }
    } else if (what === 'open' && typeof asked[1] === 'string' && invalid(asked[1])) {
      var target = typeof asked[2] === 'string' ? asked[2] : null;
      if (standInFor(target !== null && isTop(target) && lower(target) !== '_blank', asked[1])) {
        event.preventDefault();
      }
    }
  }, true);

  // After the page's own handlers on the form.
  window.addEventListener('submit', function (event) {
    var form = event.target;
    if (event.defaultPrevented || !(form instanceof HTMLFormElement)) return;
    if (submitInPlace(form, event.submitter || null)) event.preventDefault();
  });

  // A frame given such an address stays blank in the engine.
  function frameAddress(element) {
    if (!(element instanceof Element)) return;
    var name = element.localName;
    if (name === 'iframe' || name === 'frame') {
      var src = attribute(element, 'src');
      if (src !== null && invalid(src)) standInFor(false, src);
    }
  }
  new MutationObserver(function (records) {
    for (var i = 0; i < records.length; ++i) {
      var record = records[i];
      if (record.type === 'attributes') {
        frameAddress(record.target);
        continue;
      }
      for (var j = 0; j < record.addedNodes.length; ++j) {
        var node = record.addedNodes[j];
        if (!(node instanceof Element)) continue;
        frameAddress(node);
        var frames = node.querySelectorAll('iframe,frame');
        for (var k = 0; k < frames.length; ++k) frameAddress(frames[k]);
      }
    }
  }).observe(doc, {childList: true, subtree: true, attributes: true, attributeFilter: ['src']});
})();)js";

std::string Filled(std::string script, const std::string& placeholder, std::string_view value) {
  for (std::size_t at = script.find(placeholder); at != std::string::npos;
       at = script.find(placeholder, at + value.size())) {
    script.replace(at, placeholder.size(), value);
  }
  return script;
}

// Random bytes from the kernel; nothing when it has none to give, and then no stand-in counts.
std::string MakeKey() {
  std::string bytes(kStandInKeyLength / 2, '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t read = getrandom(bytes.data() + got, bytes.size() - got, 0);
    if (read < 0 && errno == EINTR)
      continue;
    if (read <= 0)
      return {};
    got += static_cast<std::size_t>(read);
  }
  return StandInKey(bytes);
}

// In the world named, or the page's own for none.
void AddScript(WebKitUserContentManager* content, const std::string& source, const char* world) {
  WebKitUserScript* script =
      world ? webkit_user_script_new_for_world(
                  source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                  WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world, nullptr, nullptr)
            : webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

}  // namespace

const std::string& LaunchKey() {
  static const std::string key = MakeKey();
  return key;
}

void InstallLaunchScript(WebKitWebView* view) {
  // Views on one web process share their content manager; the script must run once per page.
  static constexpr const char* kInstalledKey = "tavrel-launch-script";
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
  if (g_object_get_data(G_OBJECT(content), kInstalledKey))
    return;
  g_object_set_data(G_OBJECT(content), kInstalledKey, GINT_TO_POINTER(1));
  // The launch part first: it must be listening before the page part can pass anything on.
  const std::string launch =
      Filled(Filled(Filled(kLaunchPart, "@STANDIN@", kStandInAddress), "@KEY@", LaunchKey()),
             "@EVENT@", kLaunchEvent);
  AddScript(content, launch, kLaunchWorld);
  AddScript(content, Filled(kPagePart, "@EVENT@", kLaunchEvent), nullptr);
}

}  // namespace tavrel::gtk
