"""Handling tests of the car model: its linear theory (theory), the manoeuvres on the model
itself (manoeuvres, driven through the trace tool by trace_driver) and the report (report)."""
