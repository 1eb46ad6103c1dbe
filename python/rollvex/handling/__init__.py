"""Handling tests of the car model: its linear theory (theory), the manoeuvres on the model
itself (manoeuvres, their scripts run in-process on a Batch by batch_driver or as trace-tool
processes by trace_driver; the closed-loop circle_ramp and lane_change on a Batch) and the
report (report)."""
