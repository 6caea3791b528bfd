// The launch script, in a script world of its own whose globals the page cannot reach, run in every
// frame before the page's own scripts. It stands in for navigations to addresses the engine refuses
// as invalid: the stand-in goes where the page's navigation would have started. A form's data goes
// with a form of this world's own in a closed shadow tree, which the page can neither see nor
// change, so the engine builds the request (a GET form's data in the form's encoding, a POST body
// with its type) and the page's form never carries the key; anything else sends this frame's
// location to the stand-in. Only the top frame's own navigation is marked as the top frame's: a
// frame moves no page but its own. The browser never loads a stand-in.
// The backend fills in the stand-in's address and marks, the run's key and the event name when it
// loads the script.
(function () {
  'use strict';
  var standIn = '@STAND_IN@';
  var key = '@KEY@';
  // How the stand-in's address is built, and whether the top frame's own navigation made it.
  var formGet = '@FORM_GET@';
  var asIs = '@AS_IS@';
  var topFrame = '@TOP_FRAME@';
  var elsewhere = '@ELSEWHERE@';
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
      return '#' + key + how + (top && window === window.top ? topFrame : elsewhere) +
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
    var tail = fragment(asIs, top, address);
    if (tail === null) return false;
    location.href = standIn + tail;
    return true;
  }

  // The form's data, as the form would send it, in a form of our own pointed at the stand-in;
  // false when the submission is the engine's to make.
  function submitInPlace(form, submitter) {
    var copy = standInForm(form, submitter);
    if (!copy) return false;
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

  // The stand-in's form for a submission, out of the document; null when none is needed.
  function standInForm(form, submitter) {
    var action = attribute(submitter, 'formaction');
    if (action === null) action = attribute(form, 'action');
    if (!invalid(action)) return null;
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
    if (!get && !(method === 'post' && newWindow && scripted > 0)) return null;
    var tail = fragment(get ? formGet : asIs, get && !newWindow && isTop(target), action);
    if (tail === null || !doc.documentElement) return null;
    var entries;
    try {
      entries = new FormData(form, submitter || null);
    } catch (e) {
      return null;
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
    return copy;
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

  function onSubmit(event) {
    var form = event.target;
    if (event.defaultPrevented || !(form instanceof HTMLFormElement)) return;
    if (submitInPlace(form, event.submitter || null)) event.preventDefault();
  }
  // After the page's own handlers on the form.
  window.addEventListener('submit', onSubmit);

  // The engine compiles a function at its first call, and this world's bindings when first used:
  // at the player's first submission that took about 0.6 ms on the way to the launch.
  // So the submission path runs once, after the page's load, on a form of our own that is never
  // in the document and could not be sent: a dialog form, with an address that is always valid.
  // Then a stand-in is built for it as a GET form with a refused address, and put in a shadow
  // tree that is never in the document either; only the submission itself is left for the player.
  function warmUp() {
    try {
      var form = doc.createElement('form');
      var button = doc.createElement('input');
      button.type = 'submit';
      form.setAttribute('method', 'dialog');
      form.setAttribute('action', 'about:blank');
      form.appendChild(button);
      onSubmit({target: form, defaultPrevented: false, submitter: button});
      var field = doc.createElement('input');
      field.name = 'a';
      field.value = 'b';
      form.appendChild(field);
      form.setAttribute('method', 'get');
      form.setAttribute('action', 'x://a|b');
      var copy = standInForm(form, button);
      if (copy) doc.createElement('span').attachShadow({mode: 'closed'}).appendChild(copy);
    } catch (e) {
      // Nothing is lost: the first submission compiles it instead.
    }
  }
  window.addEventListener('load', function () {
    setTimeout(warmUp, 0);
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
})();
