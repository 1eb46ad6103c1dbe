# The environment's contract, checked without gymnasium: spaces and dtypes, seeding and
# determinism, the default and replaced reward and termination, truncation, frames, and the
# vector environment on Batch equal to single environments, autoreset included.
import numpy as np
import pytest

import rollvex
from rollvex import gym


def drive(env, actions):
    out = []
    for a in actions:
        out.append(env.step(a))
    return out


def test_spaces_and_the_step_contract():
    env = gym.RollvexEnv()
    assert env.observation_space.shape == (len(gym.FIELDS),)
    assert env.observation_space.dtype == np.float64
    assert env.action_space.shape == (3,) and env.action_space.dtype == np.float32
    obs, info = env.reset(seed=3)
    assert obs.dtype == np.float64 and env.observation_space.contains(obs)
    assert info == {"ticks": 0}
    for _ in range(20):
        action = env.action_space.sample()
        assert env.action_space.contains(action)
        obs, reward, terminated, truncated, info = env.step(action)
        assert env.observation_space.contains(obs)
        assert type(reward) is float and type(terminated) is bool and type(truncated) is bool
    keys = gym.RollvexEnv(actions="keys")
    assert keys.action_space.n == len(gym.key_actions)
    keys.reset()
    assert keys.action_space.contains(keys.action_space.sample())


def test_seeds_and_the_model_are_deterministic():
    runs = []
    for _ in range(2):
        env = gym.RollvexEnv(car={"mass": 1100.0})
        env.reset(seed=42)
        actions = [env.action_space.sample() for _ in range(50)]
        runs.append((actions, drive(env, actions)))
    (a1, r1), (a2, r2) = runs
    assert all(np.array_equal(x, y) for x, y in zip(a1, a2))
    assert all(np.array_equal(x[0], y[0]) and x[1:4] == y[1:4] for x, y in zip(r1, r2))
    # A reset starts the drive again from start-up.
    env = gym.RollvexEnv(car={"mass": 1100.0})
    env.reset()
    again = drive(env, a1)
    assert np.array_equal(again[-1][0], r1[-1][0])


def test_actions_act_as_the_cars_controls_and_keys():
    env = gym.RollvexEnv()
    env.reset()
    obs, *_ = env.step([2.0, 150.0, -3.0])  # clipped to the ranges
    assert obs[gym.FIELD["steer_angle"]] == np.float32(gym.steer_reach)
    assert obs[gym.FIELD["throttle"]] == 100 and obs[gym.FIELD["brake"]] == 0
    with pytest.raises(ValueError, match="NaN"):
        env.step([np.nan, 0, 0])
    with pytest.raises(ValueError, match="shape"):
        env.step([0.1, 0.2])
    car = rollvex.Car()
    car.set(steer=np.float32(0.3), throttle=np.float32(40), brake=0)
    car.tick()
    env.reset()
    obs, *_ = env.step(np.array([0.3, 40, 0], np.float32))
    assert np.array_equal(obs, [car.state()[n] for n in gym.FIELDS])
    keys = gym.RollvexEnv(actions="keys")
    keys.reset()
    obs, *_ = keys.step(gym.key_actions.index("up"))
    assert obs[gym.FIELD["throttle"]] == 10
    for bad in [len(gym.key_actions), -1, 1.5, True]:
        with pytest.raises(ValueError):
            keys.step(bad)


def test_reward_termination_and_truncation():
    env = gym.RollvexEnv(max_steps=5, ticks_per_step=10)
    env.reset()
    rewards = [env.step([0.0, 100.0, 0.0])[1] for _ in range(4)]
    assert all(r > 0 for r in rewards)  # straight ahead, north: the target heading 0
    *_, terminated, truncated, _ = env.step([0.0, 100.0, 0.0])
    assert truncated and not terminated
    east = gym.RollvexEnv(target_heading=np.pi / 2)
    east.reset()
    assert abs(east.step([0.0, 100.0, 0.0])[1]) < 1e-9
    # Own functions replace the defaults.
    fast = gym.RollvexEnv(reward=lambda prev, obs: obs[..., gym.FIELD["vy"]] * 2,
                          terminated=lambda obs: obs[..., gym.FIELD["vy"]] > 1.0)
    fast.reset()
    ended = [fast.step([0.0, 100.0, 0.0]) for _ in range(40)]
    first = next(i for i, s in enumerate(ended) if s[2])
    assert ended[first][0][gym.FIELD["vy"]] > 1.0 and ended[first][1] == 2 * ended[first][0][3]
    # The default termination is a spin.
    spin = gym.RollvexEnv(ticks_per_step=5)
    spin.reset()
    spin.car.set(throttle=100)
    spin.car.tick(300)
    spin._obs = spin._observe()
    outcomes = [spin.step([gym.steer_reach, 100.0, 0.0]) for _ in range(20)]
    spin.car.set(rear_slip=1)
    outcomes += [spin.step([gym.steer_reach, 100.0, 0.0]) for _ in range(200)]
    assert any(o[2] for o in outcomes)


def test_render_is_the_cars_frame():
    env = gym.RollvexEnv(render_mode="rgb_array", frame_size=(64, 48))
    env.reset()
    env.step([0.2, 50, 0])
    frame = env.render()
    assert frame.shape == (48, 64, 3) and frame.dtype == np.uint8
    assert np.array_equal(frame, env.car.frame(64, 48))
    assert gym.RollvexEnv().render() is None
    with pytest.raises(ValueError):
        gym.RollvexEnv(render_mode="human")


@pytest.mark.parametrize("actions", ["continuous", "keys"])
def test_vector_env_equals_single_envs_with_autoreset(actions):
    n = 5
    vector = gym.RollvexVectorEnv(n, actions=actions, max_steps=30, ticks_per_step=3,
                                  terminated=lambda obs: obs[:, gym.FIELD["vy"]] >
                                  0.5 + 0.2 * np.arange(n))
    singles = [gym.RollvexEnv(actions=actions, max_steps=30, ticks_per_step=3)
               for _ in range(n)]
    obs, _ = vector.reset(seed=1)
    for i, env in enumerate(singles):
        assert np.array_equal(obs[i], env.reset()[0])
    rng = np.random.default_rng(5)
    resets = 0
    for step in range(70):
        if actions == "continuous":
            a = np.stack([vector.single_action_space.sample() for _ in range(n)])
        else:
            a = rng.integers(0, len(gym.key_actions), n)
        obs, rewards, terminated, truncated, info = vector.step(a)
        assert obs.shape == (n, len(gym.FIELDS)) and rewards.shape == (n,)
        for i, env in enumerate(singles):
            o, r, _, t, _ = env.step(a[i])
            assert r == rewards[i]
            ended = o[gym.FIELD["vy"]] > 0.5 + 0.2 * i
            assert terminated[i] == ended and truncated[i] == (t and not ended)
            if ended or t:
                resets += 1
                assert info["_final_observation"][i]
                assert np.array_equal(info["final_observation"][i], o)
                o, _ = env.reset()
            assert np.array_equal(obs[i], o)
        obs[:] = np.nan  # the caller's to change: the next step's reward must not see it
    assert resets >= n  # every car ended at least once, by the limit or its own test
