'use strict';

// A bounded pool of reusable objects: `alloc` hands out the oldest free one, or makes a new
// one with `constructor`; `free` keeps an object while fewer than `max` are held.
function FreeList(name, max, constructor) {
  this.name = name;
  this.constructor = constructor;
  this.max = max;
  this.list = [];
}
exports.FreeList = FreeList;


FreeList.prototype.alloc = function() {
  return this.list.length ? this.list.shift() :
                            this.constructor.apply(this, arguments);
};


FreeList.prototype.free = function(obj) {
  if (this.list.length < this.max) {
    this.list.push(obj);
    return true;
  }
  return false;
};
