// The launch script's part in the page's world, run in every frame before the page's own scripts.
// It wraps what the page calls to navigate where no event tells of it, keeping the engine's own
// functions from the start, and passes each call on by an event on the page's own element or
// document, which the launch part takes in its own world first. It knows no key and decides
// nothing: a page can send the same events itself, which gains it nothing its own calls could not.
// The backend fills in @EVENT@ when it loads the script.
(function () {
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
})();
