// An intrusive doubly linked list: members unlink themselves when destroyed.
#ifndef KESH_LIST_H_
#define KESH_LIST_H_

namespace kesh {

template <typename T>
class ListNode {
 public:
  explicit ListNode(T* owner = nullptr) : owner_(owner), prev_(this), next_(this) {}
  ~ListNode() { Remove(); }
  ListNode(const ListNode&) = delete;
  ListNode& operator=(const ListNode&) = delete;

  bool IsEmpty() const { return next_ == this; }
  void Remove() {
    prev_->next_ = next_;
    next_->prev_ = prev_;
    prev_ = next_ = this;
  }
  // Inserts this entry before `where` (at the end when `where` is a list head).
  void InsertBefore(ListNode* where) {
    Remove();
    prev_ = where->prev_;
    next_ = where;
    prev_->next_ = this;
    where->prev_ = this;
  }
  ListNode* next() const { return next_; }
  T* owner() const { return owner_; }

 private:
  T* owner_;
  ListNode* prev_;
  ListNode* next_;
};

template <typename T>
class List {
 public:
  void PushBack(ListNode<T>* entry) { entry->InsertBefore(&head_); }
  bool IsEmpty() const { return head_.IsEmpty(); }

  // Calls fn for every owner in order; fn may unlink the item it is given.
  template <typename Fn>
  void ForEach(Fn fn) {
    for (ListNode<T>* n = head_.next(); n != &head_;) {
      ListNode<T>* next = n->next();
      fn(n->owner());
      n = next;
    }
  }

 private:
  ListNode<T> head_;
};

}  // namespace kesh

#endif  // KESH_LIST_H_
