// A small orbit camera for a Z-up world: drag to turn around the target, shift-drag or right-drag to move the
// target, wheel to come closer or go further.
import { Spherical, Vector3 } from '/three/three.module.js';

export class OrbitCamera {
	constructor(camera, element) {
		this.camera = camera;
		this.target = new Vector3(0, 0, 90);
		// Spherical coordinates about the Z axis: phi from +Z, theta in the X-Y plane.
		this.spherical = new Spherical(650, 1.2, -2.3);
		element.addEventListener('pointerdown', (event) => this.start(event, element));
		element.addEventListener('wheel', (event) => {
			event.preventDefault();
			this.spherical.radius = Math.min(20000, Math.max(50, this.spherical.radius * Math.exp(event.deltaY * 0.001)));
			this.update();
		}, { passive: false });
		element.addEventListener('contextmenu', (event) => event.preventDefault());
		this.update();
	}

	start(event, element) {
		const pan = event.button === 2 || event.shiftKey;
		let lastX = event.clientX;
		let lastY = event.clientY;
		element.setPointerCapture(event.pointerId);
		const move = (moved) => {
			const dx = moved.clientX - lastX;
			const dy = moved.clientY - lastY;
			lastX = moved.clientX;
			lastY = moved.clientY;
			if (pan) {
				const scale = this.spherical.radius * 0.0015;
				const right = new Vector3().setFromMatrixColumn(this.camera.matrix, 0);
				const up = new Vector3().setFromMatrixColumn(this.camera.matrix, 1);
				this.target.addScaledVector(right, -dx * scale).addScaledVector(up, dy * scale);
			} else {
				this.spherical.theta -= dx * 0.006;
				this.spherical.phi = Math.min(Math.PI - 0.05, Math.max(0.05, this.spherical.phi - dy * 0.006));
			}
			this.update();
		};
		const end = () => {
			element.removeEventListener('pointermove', move);
			element.removeEventListener('pointerup', end);
		};
		element.addEventListener('pointermove', move);
		element.addEventListener('pointerup', end);
	}

	/** Looks at a point (world coordinates) from where the camera is now. */
	focus(point) {
		this.target.copy(point);
		this.update();
	}

	update() {
		const { radius, phi, theta } = this.spherical;
		const offset = new Vector3(radius * Math.sin(phi) * Math.cos(theta), radius * Math.sin(phi) * Math.sin(theta), radius * Math.cos(phi));
		this.camera.position.copy(this.target).add(offset);
		this.camera.up.set(0, 0, 1);
		this.camera.lookAt(this.target);
		this.camera.updateMatrix();
	}
}
