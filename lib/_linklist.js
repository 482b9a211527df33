'use strict';

// Intrusive doubly linked lists. A list is any object whose _idleNext and _idlePrev point to
// itself when empty; an item sits in at most one list through the same two properties. The
// newest item is list._idleNext, the oldest list._idlePrev; walking from the oldest to the
// newest follows _idlePrev.

function init(list) {
  list._idleNext = list;
  list._idlePrev = list;
}
exports.init = init;


// The oldest item, or null.
function peek(list) {
  if (list._idlePrev === list) return null;
  return list._idlePrev;
}
exports.peek = peek;


// Removes and returns the oldest item, or null for an empty list.
function shift(list) {
  var first = list._idlePrev;
  if (first === list) return null;
  remove(first);
  return first;
}
exports.shift = shift;


// Unlinks an item from whatever list holds it.
function remove(item) {
  if (item._idleNext) {
    item._idleNext._idlePrev = item._idlePrev;
  }

  if (item._idlePrev) {
    item._idlePrev._idleNext = item._idleNext;
  }

  item._idleNext = null;
  item._idlePrev = null;
}
exports.remove = remove;


// Puts an item at the newest end, taking it out of any list first.
function append(list, item) {
  remove(item);
  item._idleNext = list._idleNext;
  list._idleNext._idlePrev = item;
  item._idlePrev = list;
  list._idleNext = item;
}
exports.append = append;


function isEmpty(list) {
  return list._idleNext === list;
}
exports.isEmpty = isEmpty;
