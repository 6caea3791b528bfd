#include "gtk/GtkLaunchScript.h"

#include <string>

#include "gtk/GtkCommon.h"
#include "platform/StandInNavigation.h"

namespace tavrel::gtk {
namespace {

// The page's own scripts run after this one and may replace any global it uses, so it keeps what
// it needs from the start. The stand-in goes where the page's navigation would have started: a
// form is submitted in its own frame with the stand-in as its action, so the engine builds the
// request (a GET form's data in the form's encoding, a POST body with its type); anything else
// sends its frame's location to the stand-in. The browser never loads a stand-in.
constexpr const char* kPageScript = R"js((function () {
  'use strict';
  var standIn = '@STANDIN@';
  var apply = Reflect.apply;
  var URLClass = URL;
  var FormClass = HTMLFormElement;
  var ElementClass = Element;
  var encode = encodeURIComponent;
  var defer = setTimeout;
  var getAttribute = Element.prototype.getAttribute;
  var setAttribute = Element.prototype.setAttribute;
  var removeAttribute = Element.prototype.removeAttribute;
  var querySelector = Document.prototype.querySelector;
  var querySelectorAll = Element.prototype.querySelectorAll;
  var toLowerCase = String.prototype.toLowerCase;
  var nativeSubmit = HTMLFormElement.prototype.submit;
  var nativeRequestSubmit = HTMLFormElement.prototype.requestSubmit;
  var nativeOpen = window.open;
  var location = window.location;
  var assign = location.assign;
  var doc = document;
  var scripted = 0;

  function attribute(element, name) {
    return element ? apply(getAttribute, element, [name]) : null;
  }
  function lower(text) {
    return apply(toLowerCase, String(text), []);
  }
  // Addresses the engine refuses: it would keep them as they are, or throw.
  function invalid(address) {
    if (address === null || address === undefined) return false;
    try {
      new URLClass(String(address), doc.baseURI);
      return false;
    } catch (e) {
      return true;
    }
  }
  function fragment(how, top, address) {
    try {
      return '#' + how + (top ? '1' : '0') + encode(String(address));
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
    apply(assign, location, [standIn + tail]);
    return true;
  }

  // Points the form's next submission at the stand-in; answers how to put the form back, or
  // null when the submission is the engine's to make.
  function redirect(form, submitter) {
    var action = attribute(submitter, 'formaction');
    if (action === null) action = attribute(form, 'action');
    if (!invalid(action)) return null;
    var method = attribute(submitter, 'formmethod');
    if (method === null) method = attribute(form, 'method');
    method = lower(method || 'get');
    var target = attribute(submitter, 'formtarget');
    if (target === null) target = attribute(form, 'target');
    if (target === null) {
      var base = apply(querySelector, doc, ['base[target]']);
      target = base ? attribute(base, 'target') : '';
    }
    var newWindow = lower(target) === '_blank';
    var get = method !== 'post' && method !== 'dialog';
    // A click may open a new window for a POST form; a script may not.
    if (!get && !(method === 'post' && newWindow && scripted > 0)) return null;
    var tail = fragment(get ? 'g' : 'a', get && !newWindow && isTop(target), action);
    if (tail === null) return null;
    var saved = [];
    function set(element, name, value) {
      if (!element) return;
      saved.push([element, name, attribute(element, name)]);
      if (value === null) apply(removeAttribute, element, [name]);
      else apply(setAttribute, element, [name, value]);
    }
    set(submitter, 'formaction', null);
    set(submitter, 'formtarget', null);
    set(submitter, 'formmethod', null);
    set(form, 'action', standIn + tail);
    set(form, 'target', '_self');
    return function () {
      for (var i = saved.length - 1; i >= 0; --i) {
        var entry = saved[i];
        if (entry[2] === null) apply(removeAttribute, entry[0], [entry[1]]);
        else apply(setAttribute, entry[0], [entry[1], entry[2]]);
      }
    };
  }

  HTMLFormElement.prototype.submit = function submit() {
    var restore = null;
    ++scripted;
    try {
      if (this instanceof FormClass) restore = redirect(this, null);
      return apply(nativeSubmit, this, arguments);
    } finally {
      --scripted;
      if (restore) restore();
    }
  };
  if (nativeRequestSubmit) {
    HTMLFormElement.prototype.requestSubmit = function requestSubmit() {
      ++scripted;
      try {
        return apply(nativeRequestSubmit, this, arguments);
      } finally {
        --scripted;
      }
    };
  }
  // After the page's own handlers on the form; the engine reads the form once the event is over.
  window.addEventListener('submit', function (event) {
    var form = event.target;
    if (event.defaultPrevented || !(form instanceof FormClass)) return;
    var restore = redirect(form, event.submitter || null);
    if (restore) defer(restore, 0);
  });

  window.open = function open(url, target) {
    if (arguments.length > 0 && invalid(url) &&
        standInFor(target !== undefined && isTop(target) && lower(target) !== '_blank', url)) {
      return null;
    }
    return apply(nativeOpen, this, arguments);
  };

  // A frame given such an address stays blank in the engine.
  function frameAddress(element) {
    if (!(element instanceof ElementClass)) return;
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
        if (!(node instanceof ElementClass)) continue;
        frameAddress(node);
        var frames = apply(querySelectorAll, node, ['iframe,frame']);
        for (var k = 0; k < frames.length; ++k) frameAddress(frames[k]);
      }
    }
  }).observe(doc, {childList: true, subtree: true, attributes: true, attributeFilter: ['src']});
})();)js";

std::string PageScript() {
  std::string script = kPageScript;
  const std::string placeholder = "@STANDIN@";
  script.replace(script.find(placeholder), placeholder.size(), kStandInAddress);
  return script;
}

}  // namespace

void InstallLaunchScript(WebKitWebView* view) {
  // Views on one web process share their content manager; the script must run once per page.
  static constexpr const char* kInstalledKey = "tavrel-launch-script";
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
  if (g_object_get_data(G_OBJECT(content), kInstalledKey))
    return;
  g_object_set_data(G_OBJECT(content), kInstalledKey, GINT_TO_POINTER(1));
  const std::string source = PageScript();
  WebKitUserScript* script =
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

}  // namespace tavrel::gtk
