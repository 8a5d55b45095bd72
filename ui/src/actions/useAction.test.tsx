// @vitest-environment happy-dom
import { render } from "preact";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ActionBoard } from "./actionBoard";
import { PageActions, useOwnAction, usePageAction, type Action } from "./useAction";

const settle = async () => {
  for (let i = 0; i < 5; i++) await vi.advanceTimersByTimeAsync(0);
};

describe("usePageAction and useOwnAction", () => {
  const root = document.createElement("div");
  document.body.append(root);
  afterEach(() => {
    render(null, root);
    vi.useRealTimers();
  });

  function Probe({ own, onAction }: { own: boolean; onAction: (action: Action<string>) => void }) {
    const page = usePageAction<string>("redeem");
    const mine = useOwnAction<string>();
    const action = own ? mine : page;
    onAction(action);
    const shown = action.running ? "running" : action.outcome?.ok ? action.outcome.value : "idle";
    return <p>{shown}</p>;
  }

  it("a page action outlives the view: running when it opens again, its late outcome shown once", async () => {
    vi.useFakeTimers();
    const board = new ActionBoard();
    let action!: Action<string>;
    let answer!: (value: string) => void;
    const mount = () =>
      render(
        <PageActions.Provider value={board}>
          <Probe own={false} onAction={(a) => (action = a)} />
        </PageActions.Provider>,
        root,
      );
    mount();
    void action.start(() => new Promise((resolve) => (answer = resolve)));
    await settle();
    expect(root.textContent).toBe("running");

    render(null, root);
    mount();
    await settle();
    expect(root.textContent).toBe("running");
    render(null, root);
    answer("applied");
    await settle();
    mount();
    await settle();
    expect(root.textContent).toBe("applied");

    render(null, root);
    mount();
    await settle();
    expect(root.textContent).toBe("idle");
  });

  it("an own action is dropped with its component", async () => {
    vi.useFakeTimers();
    let action!: Action<string>;
    render(<Probe own onAction={(a) => (action = a)} />, root);
    let answer!: (value: string) => void;
    const started = action.start(() => new Promise((resolve) => (answer = resolve)));
    await settle();
    expect(root.textContent).toBe("running");
    render(null, root);
    answer("late");
    expect(await started).toBeNull();
  });
});
