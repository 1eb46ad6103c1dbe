"""A Gymnasium-style environment on the car model, and a vector environment on Batch.

RollvexEnv follows Gymnasium's Env API: reset(seed=None, options=None) -> (obs, info) and
step(action) -> (obs, reward, terminated, truncated, info), with observation_space,
action_space, render() and close(). When gymnasium is installed it is a gymnasium.Env with
gymnasium's spaces and is registered as "Rollvex-v0"; without it the same class works with the
small Box and Discrete below.

Observation: the state's fields (Batch.fields: x, y, vx, vy, heading, ..., trail_count) as
float64, each exact.

Actions, by default continuous: [steer, throttle, brake] as float32 within
[-steer_reach, 0, 0] ... [steer_reach, 100, 100]; values outside are clipped to those ranges and
a NaN is a ValueError. With actions="keys": a Discrete choice of key_actions (0 is no key).

Default reward: the metres driven along the target heading in the step (heading measured
from north towards east, as the state's). Default termination: a spin, the sideslip beyond
spin_sideslip rad while faster than spin_speed m/s. Truncation after max_steps steps. Pass
reward(previous_obs, obs) and terminated(obs) of your own to replace them; both are given
arrays whose last axis is the observation, so one function serves the vector environment too.

The model has no randomness: a seed only seeds action_space.sample(); the same actions give
the same observations on every machine.
"""

import math

import numpy as np

from . import Batch, Car

FIELDS = Batch(1).fields
FIELD = {name: i for i, name in enumerate(FIELDS)}

# The largest steering angle the keys reach, rad (nine steps of pi/32 rounded to floats).
steer_reach = float(np.float32(0.883572876))

# The keys of actions="keys", by action number; 0 is no key event.
key_actions = (None, "up", "down", "left", "right", "shift", "space", "insert", "delete")

spin_sideslip = math.pi / 3  # rad
spin_speed = 2.0  # m/s
step_seconds = 0.01  # simulated seconds per tick

try:
    import gymnasium
    from gymnasium import spaces as _spaces

    _Env = gymnasium.Env
    Box, Discrete = _spaces.Box, _spaces.Discrete
except ImportError:  # gymnasium is optional: its API with spaces of our own
    gymnasium = None
    _Env = object

    class Box:
        """A box of values between low and high (as gymnasium.spaces.Box)."""

        def __init__(self, low, high, shape=None, dtype=np.float32, seed=None):
            self.dtype = np.dtype(dtype)
            shape = tuple(shape) if shape is not None else np.shape(low)
            self.low = np.broadcast_to(np.asarray(low, self.dtype), shape).copy()
            self.high = np.broadcast_to(np.asarray(high, self.dtype), shape).copy()
            self.shape = shape
            self.seed(seed)

        def seed(self, seed=None):
            self.np_random = np.random.default_rng(seed)
            return [seed]

        def sample(self):
            low = np.where(np.isfinite(self.low), self.low, -1e3)
            high = np.where(np.isfinite(self.high), self.high, 1e3)
            return self.np_random.uniform(low, high).astype(self.dtype)

        def contains(self, x):
            x = np.asarray(x)
            return (x.shape == self.shape and np.can_cast(x.dtype, self.dtype)
                    and bool(np.all(x >= self.low)) and bool(np.all(x <= self.high)))

        __contains__ = contains

    class Discrete:
        """n choices 0 ... n-1 (as gymnasium.spaces.Discrete)."""

        def __init__(self, n, seed=None):
            self.n = int(n)
            self.shape = ()
            self.dtype = np.dtype(np.int64)
            self.seed(seed)

        def seed(self, seed=None):
            self.np_random = np.random.default_rng(seed)
            return [seed]

        def sample(self):
            return np.int64(self.np_random.integers(self.n))

        def contains(self, x):
            try:
                return 0 <= int(x) < self.n and int(x) == x
            except (TypeError, ValueError):
                return False

        __contains__ = contains


def heading_progress(previous_obs, obs, target_heading=0.0):
    """Metres driven along the target heading between two observations."""
    dx = obs[..., FIELD["x"]] - previous_obs[..., FIELD["x"]]
    dy = obs[..., FIELD["y"]] - previous_obs[..., FIELD["y"]]
    return dx * math.sin(target_heading) + dy * math.cos(target_heading)


def spun(obs):
    """A spin: the sideslip beyond spin_sideslip while faster than spin_speed."""
    speed = np.hypot(obs[..., FIELD["vx"]], obs[..., FIELD["vy"]])
    return (np.abs(obs[..., FIELD["sideslip"]]) > spin_sideslip) & (speed > spin_speed)


def _continuous_space():
    return Box(np.array([-steer_reach, 0.0, 0.0], np.float32),
               np.array([steer_reach, 100.0, 100.0], np.float32), dtype=np.float32)


def _controls(action):
    """A continuous action (..., 3) as clipped steer, throttle and brake."""
    a = np.asarray(action, dtype=np.float64)
    if a.shape[-1:] != (3,):
        raise ValueError("a continuous action is [steer, throttle, brake], not of shape %s"
                         % (a.shape,))
    if np.isnan(a).any():
        raise ValueError("an action holds NaN")
    a = np.clip(a, [-steer_reach, 0.0, 0.0], [steer_reach, 100.0, 100.0]).astype(np.float32)
    return a[..., 0], a[..., 1], a[..., 2]


def _key_number(action):
    if isinstance(action, (bool, np.bool_)) or not float(action).is_integer():
        raise ValueError("a key action is a whole number, not %r" % (action,))
    number = int(action)
    if not 0 <= number < len(key_actions):
        raise ValueError("key action %d is not in 0 ... %d" % (number, len(key_actions) - 1))
    return number


def _set_task(env, actions, reward, terminated, max_steps, ticks_per_step, target_heading):
    """What a single and a vector environment share: the kind of actions, the reward and the
    termination (the defaults unless replaced), the length of an episode and of a step."""
    if actions not in ("continuous", "keys"):
        raise ValueError("actions is 'continuous' or 'keys', not %r" % (actions,))
    env.actions = actions
    env.target_heading = float(target_heading)
    env.reward_function = reward or (
        lambda previous, obs: heading_progress(previous, obs, env.target_heading))
    env.termination_function = terminated or spun
    env.max_steps = int(max_steps)
    env.ticks_per_step = int(ticks_per_step)


class RollvexEnv(_Env):
    """One car. car: the car's parameters as a dict, or a car file's path (None: built-in)."""

    metadata = {"render_modes": ["rgb_array"], "render_fps": 62.5}

    def __init__(self, car=None, actions="continuous", reward=None, terminated=None,
                 max_steps=1000, ticks_per_step=1, target_heading=0.0, render_mode=None,
                 frame_size=(400, 300)):
        if render_mode not in (None, "rgb_array"):
            raise ValueError("render_mode is None or 'rgb_array', not %r" % (render_mode,))
        _set_task(self, actions, reward, terminated, max_steps, ticks_per_step, target_heading)
        self._car_args = car
        self._make_car()  # checks the parameters now
        self.render_mode = render_mode
        self.frame_size = tuple(frame_size)
        self.observation_space = Box(-np.inf, np.inf, shape=(len(FIELDS),), dtype=np.float64)
        self.action_space = (_continuous_space() if actions == "continuous"
                             else Discrete(len(key_actions)))
        self._obs = None
        self.steps = 0

    def _make_car(self):
        args = self._car_args
        self.car = (Car(**args) if isinstance(args, dict)
                    else Car() if args is None else Car(args))

    def _observe(self):
        state = self.car.state()
        return np.array([state[name] for name in FIELDS], dtype=np.float64)

    def reset(self, seed=None, options=None):
        if seed is not None:
            self.action_space.seed(seed)
            if gymnasium is not None:
                super().reset(seed=seed)
        self._make_car()
        if options and "snapshot" in options:  # start from a saved moment of a drive
            self.car.restore(options["snapshot"])
        self.steps = 0
        self._obs = self._observe()
        return self._obs.copy(), {"ticks": self.car.ticks}

    def step(self, action):
        if self._obs is None:
            raise RuntimeError("call reset() before step()")
        if self.actions == "continuous":
            steer, throttle, brake = _controls(action)
            self.car.set(steer=float(steer), throttle=float(throttle), brake=float(brake))
        else:
            number = _key_number(action)
            if number:
                self.car.key(key_actions[number])
        self.car.tick(self.ticks_per_step)
        previous, self._obs = self._obs, self._observe()
        self.steps += 1
        reward = float(self.reward_function(previous, self._obs))
        terminated = bool(self.termination_function(self._obs))
        truncated = self.steps >= self.max_steps and not terminated
        return self._obs.copy(), reward, terminated, truncated, {"ticks": self.car.ticks}

    def render(self):
        if self.render_mode != "rgb_array":
            return None
        return self.car.frame(*self.frame_size)

    def close(self):
        pass


class RollvexVectorEnv:
    """num_envs cars on one Batch, stepped together in C++ (threads as Batch takes them).

    step(actions) takes (num_envs, 3) continuous actions or (num_envs,) key actions and returns
    arrays (obs (num_envs, fields), rewards, terminated, truncated) and an info dict. A car that
    ends is reset within the same step: its row of obs is then the reset observation, and
    info["final_observation"][i] (with info["_final_observation"][i] True) holds its last one.
    """

    metadata = RollvexEnv.metadata

    def __init__(self, num_envs, car=None, actions="continuous", reward=None, terminated=None,
                 max_steps=1000, ticks_per_step=1, target_heading=0.0, threads=None):
        _set_task(self, actions, reward, terminated, max_steps, ticks_per_step, target_heading)
        car = car or {}
        self.batch = (Batch(num_envs, threads=threads, **car) if isinstance(car, dict)
                      else Batch(num_envs, car, threads=threads))
        self.num_envs = int(num_envs)
        self.single_observation_space = Box(-np.inf, np.inf, shape=(len(FIELDS),),
                                            dtype=np.float64)
        self.single_action_space = (_continuous_space() if actions == "continuous"
                                    else Discrete(len(key_actions)))
        self.observation_space = Box(-np.inf, np.inf, shape=(self.num_envs, len(FIELDS)),
                                     dtype=np.float64)
        self.steps = np.zeros(self.num_envs, dtype=np.int64)
        self._previous = self.batch.observations.copy()  # the observations before a step

    def reset(self, seed=None, options=None):
        if seed is not None:
            self.single_action_space.seed(seed)
        self.batch.reset()
        self.steps[:] = 0
        self._previous = self.batch.observations.copy()
        return self._previous.copy(), {}

    def step(self, actions):
        previous = self._previous
        if self.actions == "continuous":
            a = np.asarray(actions)
            if a.shape != (self.num_envs, 3):
                raise ValueError("actions must have shape (%d, 3), not %s"
                                 % (self.num_envs, a.shape))
            steer, throttle, brake = _controls(a)
            self.batch.step(steer=steer, throttle=throttle, brake=brake,
                            ticks=self.ticks_per_step)
        else:
            numbers = np.asarray(actions)
            if numbers.shape != (self.num_envs,):
                raise ValueError("key actions must have shape (%d,), not %s"
                                 % (self.num_envs, numbers.shape))
            codes = _KEY_CODES[[_key_number(n) for n in numbers]]
            self.batch.step(keys=codes, ticks=self.ticks_per_step)
        # One copy of the rows the workers wrote (reading them from the other cores' caches
        # is most of the copy's time); the reward and termination read the copy.
        obs = self.batch.observations.copy()
        self.steps += 1
        rewards = np.asarray(self.reward_function(previous, obs), dtype=np.float64)
        terminated = np.asarray(self.termination_function(obs), dtype=bool)
        truncated = (self.steps >= self.max_steps) & ~terminated
        done = terminated | truncated
        info = {}
        if done.any():
            info["final_observation"] = np.where(done[:, None], obs, np.nan)
            info["_final_observation"] = done.copy()
            obs[done] = self.batch.reset(done)[done]
            self.steps[done] = 0
        self._previous = obs.copy()  # the caller may change the obs it is given
        return obs, rewards, terminated, truncated, info

    def close(self):
        pass


# The key codes of key_actions, -1 for no key.
_KEY_CODES = np.array([-1, 0x26, 0x28, 0x25, 0x27, 0x10, 0x20, 0x2D, 0x2E], dtype=np.int64)

if gymnasium is not None and "Rollvex-v0" not in gymnasium.registry:
    gymnasium.register(id="Rollvex-v0", entry_point="rollvex.gym:RollvexEnv")
