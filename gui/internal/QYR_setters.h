// The common form of a property setter in the GUI controls.
#pragma once

// Defines Class::Setter(Type Value): an unchanged value does nothing; a new one is stored in
// Field, then Notify runs (a member call such as Repaint() or Changed()).
#define QYR_CHANGE_SETTER(Class, Setter, Field, Type, Notify) \
  void Class::Setter(Type Value) {                            \
    if (Value == Field) return;                               \
    Field = Value;                                            \
    Notify;                                                   \
  }
